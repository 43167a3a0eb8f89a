/* The first client in C: the same steps and the same output as
 * first_client.cpp.
 *   first_client_c MARKET_DATA_DIR */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vellineutils/vellineutils_c.h>

/* Expands to two arguments, the pointer and the length without the closing zero: TEXT("BID")
   passes "BID", 3. It takes only string literals, since sizeof on a char pointer would give the
   size of the pointer. */
#define TEXT(literal) literal, sizeof(literal) - 1

/* Shared by every call in the program. check() prints the message found here, so it has to run on
   a call's status before another call is given the same struct. */
static vu_error g_error;

/* Stops the program with the message of a failed call. */
static void check(vu_status status) {
  if (status != VU_OK) {
    fprintf(stderr, "error %d: %s\n", status, g_error.message);
    exit(1);
  }
}

static void validate(const char* value, int type) {
  char explanation[512];
  size_t length = 0;
  int valid = 0;
  int code = 0;
  /* The explanation comes to the caller; nothing is logged. */
  vu_status status =
      vu_is_valid_value_explained(value, strlen(value), type, &valid, &code, explanation,
                                  sizeof explanation, &length, &g_error);
  /* A buffer error is let through, so an explanation that does not fit the 512 bytes does not stop
     the program; any other failure does. */
  if (status != VU_ERROR_BUFFER) check(status);
  if (valid) {
    printf("[%s] for BID: valid\n", value);
  } else {
    printf("[%s] for BID: %d, %s\n", value, code, explanation);
  }
}

/* Prints the bytes from start up to but not including end; 4 and 7 print three bytes. The text is
   one buffer that the records index by offset, so the precision, which printf takes as an int,
   marks where a part stops. */
static void print_text(const unsigned char* text, uint32_t start, uint32_t end) {
  printf("%.*s", (int)(end - start), (const char*)text + start);
}

static void decode(const vu_parser* parser, const unsigned char* message, size_t length) {
  /* All five callbacks are null because the result is read from the records afterwards instead of
     being followed event by event. */
  static const vu_decoder_callbacks no_events = {NULL, NULL, NULL, NULL, NULL};
  vu_decoder* decoder = NULL;
  vu_decode_records records;
  size_t m;
  check(vu_decoder_create(&no_events, NULL, &decoder, &g_error));
  check(vu_decoder_decode_records(decoder, parser, message, length, 1, 0, &records, &g_error));
  for (m = 0; m < records.message_count; ++m) {
    const vu_decoded_message* decoded = &records.messages[m];
    uint32_t f;
    printf("decoded ");
    print_text(records.text, decoded->header_start, decoded->header_end);
    printf("\n");
    /* Fields of all messages lie in one array, and a message owns the half-open range from
       first_field to end_field. Equal bounds mean no fields. Pieces are indexed from their field
       in the same way. */
    for (f = decoded->first_field; f < decoded->end_field; ++f) {
      const vu_decoded_field* field = &records.fields[f];
      uint32_t p;
      printf("  ");
      print_text(records.text, field->id_start, field->id_end);
      printf(" =");
      if (field->kind == VU_FIELD_VALUE) {
        printf(" ");
        print_text(records.text, field->value_start, field->value_end);
      }
      /* A field without pieces has an empty range and prints nothing here. A piece RATES at
         position 5 prints as " [5: RATES]". */
      for (p = field->first_piece; p < field->end_piece; ++p) {
        printf(" [%u: ", (unsigned)records.pieces[p].position);
        print_text(records.text, records.pieces[p].start, records.pieces[p].end);
        printf("]");
      }
      printf("\n");
    }
  }
  /* Destroyed only after the last read of the records that this decoder filled. */
  vu_decoder_destroy(decoder);
}

int main(int argc, char** argv) {
  const char* directory = argc > 1 ? argv[1] : "/srv/marketdata";
  const vu_dictionary* dictionary = NULL;
  vu_parser* parser = NULL;
  vu_encoder* encoder = NULL;
  vu_checker* checker = NULL;
  vu_field bid;
  vu_piece piece;
  const unsigned char* message;
  size_t message_length = 0;
  size_t i;
  int found = 0;
  int decoded = 0;
  int changed = 0;
  /* An array and not a pointer to a literal, because the sanitizing call below rewrites the text
     in place. */
  char row[] = "Rates are {indicative}";

  check(vu_setup(directory, strlen(directory), &g_error));
  check(vu_dictionary_instance(&dictionary, &g_error));
  /* A missing name is reported through found and not through the status, so check() lets it pass
     and bid may be read only after the test below. */
  check(vu_dictionary_get_item_by_name(dictionary, TEXT("BID"), &found, &bid, &g_error));
  if (!found) {
    fprintf(stderr, "no BID in the dictionary\n");
    return 1;
  }
  printf("BID: FID %d, type %d, length %d\n", (int)bid.fid, bid.type, (int)bid.length);

  validate("101 1/4", bid.type);
  validate("101.25", bid.type);

  /* The usual dialect: CSI 0x9B or ESC [, terminators ` and b. */
  check(vu_parser_create(0x9B, 0x1B, '[', '`', 'b', &parser, &g_error));
  check(vu_encoder_create(parser, &encoder, &g_error));
  /* The two fives are unrelated: position says where in the row the piece goes, length counts the
     bytes of "RATES". */
  piece.position = 5;
  piece.data = (const unsigned char*)"RATES";
  piece.length = 5;
  /* The fields have to be added between begin and end, and the message is fetched after the end
     call, once it is complete. */
  check(vu_encoder_begin_insert(encoder, TEXT("QUOTE.A"), &g_error));
  check(vu_encoder_add_field_value(encoder, TEXT("BID"), (const unsigned char*)"101 1/4", 7,
                                   &g_error));
  check(vu_encoder_add_field_value(encoder, TEXT("9999"), (const unsigned char*)"X", 1, &g_error));
  check(vu_encoder_add_field_partial_update(encoder, TEXT("ROW64_3"), &piece, 1, &g_error));
  check(vu_encoder_end_insert(encoder, &g_error));
  /* The bytes are reached through the encoder, not copied here, so the encoder is kept until the
     check and the decode below are done with them. */
  message = vu_encoder_get_data(encoder, &message_length);
  printf("encoded QUOTE.A: %u bytes\n", (unsigned)message_length);

  check(vu_checker_create(&checker, &g_error));
  check(vu_check_insert(checker, parser, message, message_length, &decoded, &g_error));
  for (i = 0; i < vu_check_problem_count(checker); ++i) {
    vu_check_problem problem;
    check(vu_check_get_problem(checker, i, &problem, &g_error));
    /* The id and the text are printed by their lengths, while kind_name is printed as a
       zero-terminated string. */
    printf("problem: field %u %.*s %s: %.*s\n", (unsigned)problem.field, (int)problem.id_length,
           problem.id, problem.kind_name, (int)problem.text_length, problem.text);
  }
  vu_checker_destroy(checker);

  decode(parser, message, message_length);

  check(vu_sanitize_quarn_row(row, strlen(row), TEXT("PAGE.SAMPLE"), &changed, &g_error));
  printf("sanitized: %s%s\n", row, changed ? " (changed)" : "");

  /* Handles are released in the reverse order of creation: the encoder was created from the
     parser, so it goes first. */
  vu_encoder_destroy(encoder);
  vu_parser_destroy(parser);
  return 0;
}
