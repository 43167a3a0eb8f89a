/* Exercises every function of the C interface, compiled as C99 against the
 * library as a client sees it.
 *
 *   c_interface_test GROUP MARKET_DATA_DIR
 *
 * runs one group of checks (each group in its own process, since the
 * directory, the holders, the throttle and the page notices exist once per
 * process) and exits non-zero when a check fails. Groups that write files do
 * so in the working directory. */
/* The header first: it must compile with nothing included before it. */
#include <vellineutils/vellineutils_c.h>
#include <vellineutils/version.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Adds up failed checks across the whole run. A failure does not stop its group, so later steps
   still run with whatever state the failed one left, and one early fault can show up as several
   messages. main turns the total into the exit status. */
static int g_failures = 0;

/* The condition is evaluated once, so it may contain a call with side effects, as many checks here
   do. The do/while wrapper makes the macro a single statement that needs its semicolon, which lets
   it stand as the body of an unbraced for or if. A false condition does not return from the
   function; code that could not go on needs its own guard, as write_file has. */
#define CHECK(condition)                                                            \
  do {                                                                              \
    if (!(condition)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      ++g_failures;                                                                 \
    }                                                                               \
  } while (0)

/* A status check that prints the error's message when it fails. */
#define CHECK_OK(call)                                                                      \
  do {                                                                                      \
    vu_status ok_status_ = (call);                                                          \
    if (ok_status_ != VU_OK) {                                                              \
      fprintf(stderr, "%s:%d: %s gave status %d\n", __FILE__, __LINE__, #call, ok_status_); \
      ++g_failures;                                                                         \
    }                                                                                       \
  } while (0)

/* Expands to two arguments, the pointer and the length without the terminator: TEXT("LAST") passes
   the text and 4. It works on string literals only, because sizeof applied to a char pointer would
   give the size of the pointer. */
#define TEXT(literal) literal, sizeof(literal) - 1

/* Compares a counted text, which need not be terminated, with a C string. The lengths are compared
   first, so memcmp reads no further than either text reaches, and a mere prefix does not count as
   equal. */
static int text_is(const char* text, size_t length, const char* expected) {
  return length == strlen(expected) && memcmp(text, expected, length) == 0;
}

/* ---- Log lines, collected by a sink ---- */

typedef struct log_record {
  /* Counts the lines received, also those that were not stored, so it can exceed the 64 slots.
     Checks on an exact count therefore notice surplus lines. */
  int count;
  /* Runs parallel to lines: levels[i] belongs to lines[i]. */
  int levels[64];
  /* Each slot holds up to 599 bytes and a terminator. */
  char lines[64][600];
} log_record;

/* Log sink that files each line under the index it arrived with. The line comes with a length and
   is copied by that length; the terminator is added here so that the checks can use strstr and
   strcmp. */
static void record_line(void* user_data, int level, const char* line, size_t length) {
  log_record* record = (log_record*)user_data;
  /* A line that has no slot or does not fit is skipped whole and not cut. Its slot keeps what it
     held before, which is zeroes after the memset that the tests do first. */
  if (record->count < 64 && length < sizeof record->lines[0]) {
    record->levels[record->count] = level;
    memcpy(record->lines[record->count], line, length);
    record->lines[record->count][length] = '\0';
  }
  /* Stands outside the condition on purpose: a line that was not stored still uses up its index,
     so the numbering of later lines stays true. */
  ++record->count;
}

/* Reads the time through the pointer at each call, so a test moves the clock by changing its own
   variable, without registering the clock again. That variable must stay alive for as long as the
   clock is set. */
static int64_t frozen_clock(void* user_data) { return *(const int64_t*)user_data; }

/* Falls back to the working directory when the second argument is missing. Groups that take no
   directory do not call this. */
static const char* directory_of(int argc, char** argv) { return argc > 2 ? argv[2] : "."; }

/* Replaces the file's contents with the text up to its first zero byte. Binary mode keeps line
   feeds as single bytes on Windows too, so the library reads exactly what the test wrote. */
static void write_file(const char* name, const char* text) {
  FILE* file = fopen(name, "wb");
  /* A file that cannot be opened counts as a failure, and the write is skipped; the test then goes
     on without the file. */
  CHECK(file != NULL);
  if (file) {
    fputs(text, file);
    fclose(file);
  }
}

/* ---- Dictionary ---- */

typedef struct fid_walk {
  /* Counts the callback's calls, which the walk over the whole dictionary must bring to the number
     of fields in the file. */
  int fields;
  /* Becomes 1 when the field with FID 6 is handed over under the name LAST, which shows that the
     contents arrive and not just the right number of calls. */
  int saw_last;
} fid_walk;

/* Returns 0 to keep the walk going; stop_at_first returns 1 to end it. */
static int visit_field(void* user_data, const vu_field* field) {
  fid_walk* walk = (fid_walk*)user_data;
  ++walk->fields;
  if (field->fid == 6) walk->saw_last = text_is(field->name, field->name_length, "LAST");
  return 0;
}

static int stop_at_first(void* user_data, const vu_field* field) {
  (void)field;
  /* With the walk ending at the first non-zero return, this counter must stand at 1 afterwards,
     however many fields there are. */
  ++*(int*)user_data;
  return 1;
}

/* The format's names, and a field named by its name or a decimal FID. */
static void test_names(const vu_dictionary* dictionary) {
  /* The order matters: the position of a name is the type number it must have, from 0 for
     ALPHANUMERIC to 7 for UNDEFINED. A new type has to be entered at its own number, and the
     out-of-range check on 8 below moves with it. */
  static const char* const names[] = {"ALPHANUMERIC", "INTEGER",      "PRICE",      "DATE",
                                      "TIME",         "TIME_SECONDS", "ENUMERATED", "UNDEFINED"};
  /* Keys to look up, with the FID expected. Leading zeroes are accepted ("022" finds 22), while a
     sign, trailing letters, lower case and the empty text find nothing. */
  static const struct {
    const char* key;
    int32_t fid; /* 0: not found */
  } keys[] = {{"BID", 22}, {"22", 22}, {"022", 22}, {"77x", 0},
              {"22x", 0},  {"+22", 0}, {"bid", 0},  {"", 0}};
  vu_error error;
  vu_field field;
  int type = -1;
  int found = -1;
  size_t i;
  /* Each name must survive the trip from number to name and back to the same number. */
  for (i = 0; i < sizeof names / sizeof names[0]; ++i) {
    CHECK(strcmp(vu_type_name((int)i), names[i]) == 0);
    CHECK_OK(vu_type_from_name(names[i], strlen(names[i]), &type, &error));
    CHECK(type == (int)i);
  }
  /* Tries the numbers just outside both ends of the range 0 to 7. They give the name UNDEFINED,
     not a null pointer, so the result can go straight to strcmp. */
  CHECK(strcmp(vu_type_name(-1), "UNDEFINED") == 0 && strcmp(vu_type_name(8), "UNDEFINED") == 0);
  /* Type names are case-sensitive. An unknown name is not an error: the call succeeds and gives
     VU_TYPE_UNDEFINED. */
  CHECK_OK(vu_type_from_name(TEXT("Price"), &type, &error));
  CHECK(type == VU_TYPE_UNDEFINED);
  /* A null text that claims a length of 1 is refused as a bad argument, which is a different
     matter from an unknown name. */
  CHECK(vu_type_from_name(NULL, 1, &type, &error) == VU_ERROR_ARGUMENT);
  CHECK(strcmp(vu_section_name(VU_SECTION_HEADER), "header") == 0);
  CHECK(strcmp(vu_section_name(VU_SECTION_IDENTIFIER), "identifier") == 0);
  CHECK(strcmp(vu_section_name(VU_SECTION_VALUE), "value") == 0);
  /* A section number that does not exist, here 9, gives the same empty name as VU_SECTION_NONE. */
  CHECK(strcmp(vu_section_name(VU_SECTION_NONE), "") == 0 && strcmp(vu_section_name(9), "") == 0);
  for (i = 0; i < sizeof keys / sizeof keys[0]; ++i) {
    /* A marker that no expected FID equals. It is set again for each key, so a field filled in by
       an earlier key cannot pass for a result of this one. */
    field.fid = -5;
    CHECK_OK(vu_dictionary_find_field(dictionary, keys[i].key, strlen(keys[i].key), &found, &field,
                                      &error));
    /* For "BID" this asks for found 1 and FID 22; for "22x" it asks for found 0 and the marker -5
       still in place, which means a miss leaves the caller's field untouched. */
    CHECK(found == (keys[i].fid != 0) && field.fid == (keys[i].fid ? keys[i].fid : -5));
  }
}

/* Expected values such as FID 6 for LAST or 52 fields in all come from the field definitions in
   the given directory. Changing that data means changing the numbers here. The instance is shared
   by the whole process, so it is destroyed at the end. */
static void test_dictionary(const char* directory) {
  const vu_dictionary* dictionary = NULL;
  vu_error error;
  char buffer[64];
  size_t length = 0;
  int32_t number = 0;
  int flag = -1;
  int found = -1;
  int32_t width = -1;
  int32_t row = -1;
  vu_field field;
  fid_walk walk = {0, 0};
  int visits = 0;

  /* The directory must be set before the first request for the instance, since that request is
     what reads the file. */
  CHECK_OK(vu_setup(directory, strlen(directory), &error));
  CHECK_OK(vu_dictionary_instance(&dictionary, &error));
  /* The error structure was not initialised, so this also shows that a successful call fills it
     in: status VU_OK and an empty message. */
  CHECK(dictionary != NULL && error.status == VU_OK && error.message[0] == '\0');

  /* The argument after the text decides whether a decimal number may stand for a name. With 0 the
     text "77" gives 77; with 1 the same text gives 0, the answer for "not found". */
  CHECK_OK(vu_dictionary_lookup_fid(dictionary, TEXT("LAST"), 1, &number, &error));
  CHECK(number == 6);
  CHECK_OK(vu_dictionary_lookup_fid(dictionary, TEXT("77"), 0, &number, &error));
  CHECK(number == 77);
  CHECK_OK(vu_dictionary_lookup_fid(dictionary, TEXT("77"), 1, &number, &error));
  CHECK(number == 0);
  /* Lower case finds nothing even in the lenient mode, and the miss is reported through the number
     0 while the status stays VU_OK. */
  CHECK_OK(vu_dictionary_lookup_fid(dictionary, TEXT("last"), 0, &number, &error));
  CHECK(number == 0);
  CHECK_OK(vu_dictionary_lookup_fid_str(dictionary, TEXT("BID"), 1, buffer, sizeof buffer, &length,
                                        &error));
  /* The length leaves out the terminator, but the terminator is written right behind the text. */
  CHECK(text_is(buffer, length, "22") && buffer[length] == '\0');
  /* A miss in the text form gives an empty, terminated text where the numeric form gives 0. */
  CHECK_OK(vu_dictionary_lookup_fid_str(dictionary, TEXT("NO_SUCH"), 0, buffer, sizeof buffer,
                                        &length, &error));
  CHECK(length == 0 && buffer[0] == '\0');

  CHECK_OK(vu_dictionary_lookup_name(dictionary, 22, buffer, sizeof buffer, &length, &error));
  CHECK(text_is(buffer, length, "BID"));
  /* An FID that the dictionary does not hold comes back as its own decimal text, so the caller
     always has something to show. */
  CHECK_OK(vu_dictionary_lookup_name(dictionary, 999, buffer, sizeof buffer, &length, &error));
  CHECK(text_is(buffer, length, "999"));

  CHECK_OK(vu_dictionary_lookup_type_by_name(dictionary, TEXT("TRADE_DATE"), &flag, &error));
  CHECK(flag == VU_TYPE_DATE);
  CHECK_OK(vu_dictionary_lookup_type_by_fid(dictionary, 34, &flag, &error));
  CHECK(flag == VU_TYPE_TIME_SECONDS);
  /* Unknown fields have a neutral answer in each lookup and no error: UNDEFINED for the type here,
     and 0 for the length below. */
  CHECK_OK(vu_dictionary_lookup_type_by_fid(dictionary, 999, &flag, &error));
  CHECK(flag == VU_TYPE_UNDEFINED);
  CHECK_OK(vu_dictionary_lookup_length_by_name(dictionary, TEXT("HEADLINE"), &number, &error));
  CHECK(number == 64);
  CHECK_OK(vu_dictionary_lookup_length_by_fid(dictionary, 999, &number, &error));
  CHECK(number == 0);

  CHECK_OK(vu_dictionary_lookup_dde_name_by_name(dictionary, TEXT("LAST"), buffer, sizeof buffer,
                                                 &length, &error));
  CHECK(text_is(buffer, length, "LAST PRICE"));
  CHECK_OK(
      vu_dictionary_lookup_dde_name_by_fid(dictionary, 16, buffer, sizeof buffer, &length, &error));
  CHECK(text_is(buffer, length, "PREVIOUS CLOSE"));
  CHECK_OK(vu_dictionary_lookup_ripple_field_name_by_name(dictionary, TEXT("LAST"), buffer,
                                                          sizeof buffer, &length, &error));
  CHECK(text_is(buffer, length, "LAST_1"));
  /* FID 10 has no ripple field, which shows as an empty text and not as a failure. */
  CHECK_OK(vu_dictionary_lookup_ripple_field_name_by_fid(dictionary, 10, buffer, sizeof buffer,
                                                         &length, &error));
  CHECK(length == 0);
  CHECK_OK(vu_dictionary_lookup_ripple_field_fid_by_name(dictionary, TEXT("SOURCE_NOTE"), &number,
                                                         &error));
  CHECK(number == 44);
  /* BID, FID 22, ripples into FID 23; the result is the target's FID, not its name. */
  CHECK_OK(vu_dictionary_lookup_ripple_field_fid_by_fid(dictionary, 22, &number, &error));
  CHECK(number == 23);

  CHECK_OK(vu_dictionary_field_exists_by_name(dictionary, TEXT("ASK"), &flag, &error));
  CHECK(flag == 1);
  /* The trailing space is part of the name and is not trimmed, so "ASK " does not exist although
     "ASK" does. */
  CHECK_OK(vu_dictionary_field_exists_by_name(dictionary, TEXT("ASK "), &flag, &error));
  CHECK(flag == 0);
  CHECK_OK(vu_dictionary_field_exists_by_fid(dictionary, 999, &flag, &error));
  CHECK(flag == 0);

  CHECK_OK(vu_dictionary_is_page_field_by_name(dictionary, TEXT("ROW64_3"), &flag, &error));
  CHECK(flag == 1);
  CHECK_OK(vu_dictionary_is_page_field_by_fid(dictionary, 6, &flag, &error));
  CHECK(flag == 0);
  CHECK_OK(vu_dictionary_get_page_field_data_by_name(dictionary, TEXT("ROW64_3"), &found, &width,
                                                     &row, &error));
  /* ROW64_3 has width 64 and row 3, the two numbers in its name. Rows count from 1, which leaves 0
     free to mean "no page row". */
  CHECK(found == 1 && width == 64 && row == 3);
  /* LAST exists but is no page field: found is 1, with width and row both 0. Found therefore
     speaks of the field, not of its being on a page. */
  CHECK_OK(vu_dictionary_get_page_field_data_by_fid(dictionary, 6, &found, &width, &row, &error));
  CHECK(found == 1 && width == 0 && row == 0);
  /* Both are set back to -1 because the call above left 0 in them; only then can the next check
     tell "not written" from "written as 0". */
  width = row = -1;
  CHECK_OK(vu_dictionary_get_page_field_data_by_fid(dictionary, 999, &found, &width, &row, &error));
  CHECK(found == 0 && width == -1 && row == -1);

  CHECK_OK(vu_dictionary_get_item_by_name(dictionary, TEXT("ROW64_14"), &found, &field, &error));
  /* FID 228 is row 14, and elsewhere in these tests ROW64_3 is 217 and ROW64_4 is 218: the row's
     FID is 214 plus the row number. The missing ripple field shows as length 0. */
  CHECK(found == 1 && field.fid == 228 && field.page_row == 14 && field.page_width == 64 &&
        field.type == VU_TYPE_ALPHANUMERIC && field.length == 64 &&
        text_is(field.dde_name, field.dde_name_length, "PAGE ROW 14") &&
        field.ripple_field_length == 0);
  /* FID 7 is the middle of a ripple chain: LAST names LAST_1 above, and LAST_1 names LAST_2 here. */
  CHECK_OK(vu_dictionary_get_item_by_fid(dictionary, 7, &found, &field, &error));
  CHECK(found == 1 && text_is(field.name, field.name_length, "LAST_1") &&
        text_is(field.ripple_field, field.ripple_field_length, "LAST_2"));
  /* The marker replaces the FID 7 that the previous call left, so the check can prove that a miss
     writes nothing into the field. */
  field.fid = -5;
  CHECK_OK(vu_dictionary_get_item_by_fid(dictionary, 999, &found, &field, &error));
  CHECK(found == 0 && field.fid == -5);

  CHECK_OK(vu_dictionary_for_each(dictionary, visit_field, &walk, &error));
  /* All 52 fields must be visited, and one of them must be LAST under FID 6. */
  CHECK(walk.fields == 52 && walk.saw_last);
  CHECK_OK(vu_dictionary_for_each(dictionary, stop_at_first, &visits, &error));
  CHECK(visits == 1);
  test_names(dictionary);

  /* A new instance reads the file anew. */
  vu_dictionary_destroy_instance();
  /* Replaces the pointer as well: the one obtained before the destruction must not be used any
     more. */
  CHECK_OK(vu_dictionary_instance(&dictionary, &error));
  CHECK_OK(vu_dictionary_lookup_fid(dictionary, TEXT("ASK_SIZE"), 1, &number, &error));
  CHECK(number == 31);
  vu_dictionary_destroy_instance();
}

/* ---- Partial-update list ---- */

typedef struct name_events {
  /* Names in the order they were reported, each followed by a semicolon, so that one strcmp checks
     names, order and number together. Emptied by memset between steps. */
  char added[256];
  char removed[256];
} name_events;

/* The list must already be a terminated string with room for the name, the semicolon and the
   terminator. strncat takes the name by its length and terminates the result, so the name itself
   need not be terminated. */
static void append_name(char* list, const char* name, size_t length) {
  strncat(list, name, length);
  strcat(list, ";");
}

static void on_added(void* user_data, const char* name, size_t length) {
  append_name(((name_events*)user_data)->added, name, length);
}

static void on_removed(void* user_data, const char* name, size_t length) {
  append_name(((name_events*)user_data)->removed, name, length);
}

/* Adds up the parse numbers in 32 bits. Returning 0 lets the walk go on to the end of the list, so
   the sum covers all names. */
static int sum_parse_numbers(void* user_data, const char* name, size_t length,
                             uint32_t parse_number) {
  (void)name;
  (void)length;
  *(uint32_t*)user_data += parse_number;
  return 0;
}

/* The steps build on each other: each rewrites the same file and reads it again through the same
   list, so the expected events depend on what the step before left behind. */
static void test_partial_list(void) {
  vu_partial_list* list = NULL;
  vu_notifier* notifier = NULL;
  name_events events;
  vu_error error;
  int flag = -1;
  uint32_t parse_numbers = 0;

  /* Both lists must start as empty strings, because append_name looks for their end. */
  memset(&events, 0, sizeof events);
  /* The line that starts with # is a comment to the reader: only ALPHA is expected as an entry
     when the notifier reports the names. */
  write_file("c_interface_test_appendix_p", "# partial fields\nALPHA\n");
  /* The directory must be the working directory, where write_file has just put the file. */
  CHECK_OK(vu_setup(TEXT("."), &error));
  /* The file name has to be set before the instance is requested, since creating the list reads
     the file. */
  CHECK_OK(vu_partial_list_use_custom_file_name(TEXT("c_interface_test_appendix_p"), &error));
  CHECK_OK(vu_partial_list_instance(&list, &error));
  CHECK_OK(vu_partial_list_is_partial(list, TEXT("ALPHA"), &flag, &error));
  CHECK(flag == 1);
  /* Names in the list are case-sensitive, as in the dictionary. */
  CHECK_OK(vu_partial_list_is_partial(list, TEXT("alpha"), &flag, &error));
  CHECK(flag == 0);

  /* Attaching reports the names already read. */
  CHECK_OK(vu_notifier_create(on_added, on_removed, &events, &notifier, &error));
  CHECK_OK(vu_partial_list_set_notifier(list, notifier, &error));
  /* ALPHA was read before the notifier was attached, and is reported all the same, so a late
     listener starts from the full list. */
  CHECK(strcmp(events.added, "ALPHA;") == 0);

  /* A re-reading reports what came and went. */
  memset(&events, 0, sizeof events);
  write_file("c_interface_test_appendix_p", "BRAVO\n");
  CHECK_OK(vu_partial_list_parse_file(list, &flag, &error));
  /* The flag says whether a reading took place; the call itself also succeeds when none did, as
     the missing file shows further down. */
  CHECK(flag == 1);
  /* BRAVO is new and ALPHA is gone, and each lands in its own list. A name that was merely read
     again would show up as an unexpected entry. */
  CHECK(strcmp(events.added, "BRAVO;") == 0 && strcmp(events.removed, "ALPHA;") == 0);
  CHECK_OK(vu_partial_list_for_each(list, sum_parse_numbers, &parse_numbers, &error));
  /* BRAVO alone is left and carries the number of the reading that found it, the second, so the
     sum is 2. Had ALPHA stayed in the list with its 1, the sum would be 3. */
  CHECK(parse_numbers == 2);

  /* Detached, the notifier hears nothing more. */
  memset(&events, 0, sizeof events);
  /* A null notifier detaches the present one. This is done while the notifier still exists; it is
     destroyed only after the next reading has shown that it stays silent. */
  CHECK_OK(vu_partial_list_set_notifier(list, NULL, &error));
  write_file("c_interface_test_appendix_p", "CHARLIE\n");
  CHECK_OK(vu_partial_list_parse_file(list, &flag, &error));
  /* CHARLIE came and BRAVO went in this reading, so an attached notifier would have filled both
     lists. */
  CHECK(events.added[0] == '\0' && events.removed[0] == '\0');
  vu_notifier_destroy(notifier);
  remove("c_interface_test_appendix_p");

  /* A reading that cannot start changes nothing. */
  CHECK_OK(vu_partial_list_parse_file(list, &flag, &error));
  /* The file is gone, and the call gives VU_OK with flag 0. Status alone does not tell whether the
     list was renewed. */
  CHECK(flag == 0);
  CHECK_OK(vu_partial_list_is_partial(list, TEXT("CHARLIE"), &flag, &error));
  /* CHARLIE from the last complete reading is still there, since the failed one did not empty the
     list. */
  CHECK(flag == 1);

  /* A new list without its file is empty, and says why. */
  vu_partial_list_destroy_instance();
  /* The error comes together with a usable list: the next call works on it and finds nothing. A
     caller must not take VU_ERROR_FILE to mean that the pointer was not set. */
  CHECK(vu_partial_list_instance(&list, &error) == VU_ERROR_FILE);
  CHECK_OK(vu_partial_list_is_partial(list, TEXT("CHARLIE"), &flag, &error));
  CHECK(flag == 0);
  vu_partial_list_destroy_instance();
}

/* A notifier and a log sink that read the list again from inside their calls. */
typedef struct rereader {
  /* The list that the callbacks read again; it has to be filled in before either callback can run. */
  vu_partial_list* list;
  /* Calls of whichever callback is in use; the test sets it back to 0 between the two. */
  int calls;
  /* How many of the readings tried from the notifier were turned down in full: by status, by the
     error's status and with the result left alone. */
  int refused;
  /* Calls of the sink that are running right now, raised on entry and lowered on exit. */
  int depth;
  /* The highest depth seen. It stays at 1 as long as the sink is not called from within itself. */
  int deepest;
} rereader;

/* Tries to read the list while the list is reporting a change. Refusals are counted and not
   checked on the spot, so the test can compare them with the number of calls. */
static void reread_from_notifier(void* user_data, const char* name, size_t length) {
  rereader* state = (rereader*)user_data;
  vu_error error;
  int read = -1;
  (void)name, (void)length;
  ++state->calls;
  /* read keeps its -1 only if the refused call did not write its result, so all three signs of a
     refusal have to agree before it is counted. */
  if (vu_partial_list_parse_file(state->list, &read, &error) == VU_ERROR_STATE && read == -1 &&
      error.status == VU_ERROR_STATE) {
    ++state->refused;
  }
}

/* Each reading logs, and each logged line asks for a reading. This would go on without end if the
   library called the sink for lines logged from inside it. */
static void reread_from_sink(void* user_data, int level, const char* line, size_t length) {
  rereader* state = (rereader*)user_data;
  vu_error error;
  int read = -1;
  (void)level, (void)line, (void)length;
  /* Raised before the reading below, so a nested call would find 1 here, make it 2 and leave that
     in deepest for the test to see. */
  if (++state->depth > state->deepest) state->deepest = state->depth;
  ++state->calls;
  /* Unlike in the notifier, a reading from the sink is allowed and gives VU_OK, although the file
     is missing. */
  CHECK_OK(vu_partial_list_parse_file(state->list, &read, &error));
  --state->depth;
}

/* From inside a notifier call a reading is refused; a sink that reads the
 * list on every line it gets (each reading logs, the file being missing) is
 * never called from inside itself, and logging ends. */
static void test_partial_list_rereading_callbacks(void) {
  rereader state;
  vu_notifier* notifier = NULL;
  vu_error error;
  int flag = -1;

  /* Zeroes the counters and the list pointer, which the instance call below then fills. */
  memset(&state, 0, sizeof state);
  write_file("c_interface_test_appendix_p", "RA\nRB\nRC\n");
  CHECK_OK(vu_setup(TEXT("."), &error));
  CHECK_OK(vu_partial_list_use_custom_file_name(TEXT("c_interface_test_appendix_p"), &error));
  CHECK_OK(vu_partial_list_instance(&state.list, &error));
  /* The callback for added names is null, so attaching to a list of three names calls nothing, and
     calls counts removals only. */
  CHECK_OK(vu_notifier_create(NULL, reread_from_notifier, &state, &notifier, &error));
  CHECK_OK(vu_partial_list_set_notifier(state.list, notifier, &error));
  write_file("c_interface_test_appendix_p", "RD\n");
  CHECK_OK(vu_partial_list_parse_file(state.list, &flag, &error));
  /* RA, RB and RC disappear, which makes three calls, and each tries a reading that is refused. RD
     arrives without a callback and adds nothing to the count. */
  CHECK(flag == 1 && state.calls == 3 && state.refused == 3);
  CHECK_OK(vu_partial_list_is_partial(state.list, TEXT("RD"), &flag, &error));
  /* The outer reading was carried through to its end in spite of the refused ones inside it. */
  CHECK(flag == 1);
  CHECK_OK(vu_partial_list_set_notifier(state.list, NULL, &error));
  vu_notifier_destroy(notifier);

  remove("c_interface_test_appendix_p");
  /* The notifier left 3 here. depth and deepest need no reset, since the notifier's callback does
     not touch them. */
  state.calls = 0;
  CHECK_OK(vu_set_log_sink(reread_from_sink, &state, &error));
  CHECK_OK(vu_partial_list_parse_file(state.list, &flag, &error));
  /* Removed before state goes out of scope, and before the list that the sink would read is
     destroyed. */
  CHECK_OK(vu_set_log_sink(NULL, NULL, &error));
  /* The limits on calls are loose on purpose: at least one line must have arrived, and the number
     must stay small, but how many lines a failed reading logs is not fixed here. */
  CHECK(flag == 0 && state.deepest == 1 && state.calls > 0 && state.calls < 10);
  vu_partial_list_destroy_instance();
}

/* ---- Validation ---- */

typedef vu_status (*check_with_code)(const char*, size_t, int*, int*, vu_error*);
/* The wide forms take a number of 16-bit units where the narrow ones take bytes. The first int
   receives the verdict and the second the error code. */
typedef vu_status (*check_with_code_w)(const uint16_t*, size_t, int*, int*, vu_error*);
/* These validators have no code to give, only the verdict, so they need a helper of their own
   beside expect_coded. */
typedef vu_status (*check_plain)(const char*, size_t, int*, vu_error*);
typedef vu_status (*check_plain_w)(const uint16_t*, size_t, int*, vu_error*);

/* The text as UTF-16 units; ASCII only, which is all the cases need. */
static size_t widen(const char* text, uint16_t* units) {
  size_t i = 0;
  /* The cast keeps a plain char that is negative from being sign-extended into a high unit. No
     terminator is written, and the array must be large enough for the text; the arrays used here
     hold from 8 to 64 units. */
  for (; text[i] != '\0'; ++i) units[i] = (unsigned char)text[i];
  return i;
}

/* Runs one text through the narrow and the wide form, which must both succeed as calls and agree
   with the expected verdict. A rejected text is therefore rejected twice, which counts twice
   towards the log throttle. */
static void expect_plain(check_plain narrow, check_plain_w wide, const char* text, int expected) {
  uint16_t units[64];
  size_t length = widen(text, units);
  /* Neither 0 nor 1, so a call that leaves the result alone cannot match either expected verdict. */
  int valid = -1;
  int valid_w = -1;
  vu_error error;
  CHECK_OK(narrow(text, strlen(text), &valid, &error));
  CHECK_OK(wide(units, length, &valid_w, &error));
  /* Prints both verdicts with the text, because a check inside this helper would name the helper's
     line and not the case that failed. */
  if (valid != expected || valid_w != expected) {
    fprintf(stderr, "  \"%s\": %d and %d, expected %d\n", text, valid, valid_w, expected);
    ++g_failures;
  }
}

/* As expect_plain, with the error code compared as well, in both forms. */
static void expect_coded(check_with_code narrow, check_with_code_w wide, const char* text,
                         int expected, int expected_code) {
  uint16_t units[64];
  size_t length = widen(text, units);
  int valid = -1;
  int valid_w = -1;
  /* 999 is a marker for "not written". Cases with a valid text pass 999 as the expected code,
     which asserts that the validator left the code alone. */
  int code = 999;
  int code_w = 999;
  vu_error error;
  CHECK_OK(narrow(text, strlen(text), &valid, &code, &error));
  CHECK_OK(wide(units, length, &valid_w, &code_w, &error));
  if (valid != expected || valid_w != expected || code != expected_code ||
      code_w != expected_code) {
    fprintf(stderr, "  \"%s\": %d/%d and %d/%d, expected %d/%d\n", text, valid, code, valid_w,
            code_w, expected, expected_code);
    ++g_failures;
  }
}

/* The order of the cases matters, since the throttle counts their rejections and the checks at the
   end expect an exact number of logged lines. */
static void test_validation(void) {
  static const uint16_t surrogate_pair[] = {0xD83D, 0xDE00};
  /* The time stands still at 1000 until the test changes this variable, so the throttle's count
     does not start again halfway on a slow machine. */
  int64_t now = 1000;
  log_record record;
  vu_error error;
  int valid = -1;
  int code = -1;
  int i;

  memset(&record, 0, sizeof record);
  /* Has to come before the first rejection, so that the throttle works with the frozen time from
     the start. */
  CHECK_OK(vu_set_calendar_clock(frozen_clock, &now, &error));
  CHECK_OK(vu_set_log_sink(record_line, &record, &error));

  /* A character beyond 16 bits, as a surrogate pair: one character, no
   * integer, logged as one UTF-8 character. */
  code = 0;
  CHECK_OK(vu_is_valid_integer_w(surrogate_pair, 2, &valid, &code, &error));
  /* The length passed is 2 units, and the pair is refused as one piece of text that is no number,
     code 408. */
  CHECK(valid == 0 && code == 408);
  /* strstr returning the start of the line means that the line begins with the text in brackets:
     four UTF-8 bytes, not two replacement characters. */
  CHECK(record.count == 1 && record.levels[0] == VU_LOG_ERROR &&
        strstr(record.lines[0], "[\xF0\x9F\x98\x80]") == record.lines[0]);

  /* The validators leave the code on success; the entry point sets it. */
  expect_coded(vu_is_valid_integer, vu_is_valid_integer_w, "12", 1, 999);
  expect_coded(vu_is_valid_integer, vu_is_valid_integer_w, "12.5", 0, 408);
  /* 13 digits are one more than the 12 characters an integer may have, which gives 403 for the
     length and not 408 for the contents. */
  expect_coded(vu_is_valid_integer, vu_is_valid_integer_w, "1234567890123", 0, 403);
  expect_coded(vu_is_valid_price, vu_is_valid_price_w, "102 3/4", 1, 999);
  /* A fraction in fifths is refused, while the quarters above are accepted; both have the same
     shape, so it is the denominator that decides. */
  expect_coded(vu_is_valid_price, vu_is_valid_price_w, "102 3/5", 0, 408);
  expect_plain(vu_is_valid_enumerated, vu_is_valid_enumerated_w, "-7", 1);
  expect_plain(vu_is_valid_enumerated, vu_is_valid_enumerated_w, "A", 0);
  /* 2024 is a leap year and 2023 is not, so the same day and month are valid once and invalid
     once. */
  expect_plain(vu_is_valid_date, vu_is_valid_date_w, "29 FEB 2024", 1);
  expect_plain(vu_is_valid_date, vu_is_valid_date_w, "29 FEB 2023", 0);
  expect_plain(vu_is_valid_time, vu_is_valid_time_w, "23:59", 1);
  /* The day ends at 23:59; 24:00 is not taken as another way to write midnight. */
  expect_plain(vu_is_valid_time, vu_is_valid_time_w, "24:00", 0);
  expect_plain(vu_is_valid_time_with_seconds, vu_is_valid_time_with_seconds_w, "12:30:59", 1);
  /* 59 is the highest second, so a leap second written as 60 is refused. */
  expect_plain(vu_is_valid_time_with_seconds, vu_is_valid_time_with_seconds_w, "12:30:60", 0);

  CHECK_OK(vu_is_valid_value(TEXT("31 FEB 2024"), VU_TYPE_DATE, &valid, &code, &error));
  CHECK(valid == 0 && code == 402);
  /* Type 9 does not exist, and a value of an unknown type counts as valid. The code is written as
     0 here, whereas the validators called directly leave it alone on success. */
  CHECK_OK(vu_is_valid_value(TEXT("12.5.x"), 9, &valid, &code, &error));
  CHECK(valid == 1 && code == 0);
  /* An empty value is valid for an integer, and a null pointer is allowed because the length is 0. */
  CHECK_OK(vu_is_valid_value(NULL, 0, VU_TYPE_INTEGER, &valid, &code, &error));
  CHECK(valid == 1 && code == 0);
  {
    uint16_t units[8];
    size_t length = widen("25:00", units);
    /* The wide form of the general entry point; an hour of 25 gives 401, the code for times. */
    CHECK_OK(vu_is_valid_value_w(units, length, VU_TYPE_TIME, &valid, &code, &error));
    CHECK(valid == 0 && code == 401);
  }

  /* 17 rejections: the throttle let 10 through, then one warning, then
   * silence until the clock moves on. */
  CHECK(record.count == 11);
  /* The 17 are made up of the surrogate pair, seven texts refused in both their narrow and wide
     form, and the two dates and times passed to the general entry point: 1 + 14 + 2. */
  for (i = 0; i < 10; ++i) CHECK(record.levels[i] == VU_LOG_ERROR);
  CHECK(record.levels[10] == VU_LOG_WARNING);
  /* Moves the frozen clock on to 1061, since frozen_clock reads this variable at each call. */
  now += 61;
  CHECK_OK(vu_is_valid_enumerated(TEXT("B"), &valid, &error));
  /* The twelfth line is an ordinary error again, so the throttle is open once more and its warning
     is not repeated. */
  CHECK(valid == 0 && record.count == 12 && record.levels[11] == VU_LOG_ERROR);

  /* The sink and the clock point at local variables of this function, so both must be taken out
     before it returns. */
  CHECK_OK(vu_set_log_sink(NULL, NULL, &error));
  CHECK_OK(vu_set_calendar_clock(NULL, NULL, &error));
}

/* ---- Wide text ---- */

/* Each UTF-16 unit is one character, as in the Windows DLL: a surrogate pair
 * counts two towards a length and stands where two characters stand, and is
 * logged as its one UTF-8 character; an unpaired surrogate is logged as
 * U+FFFD. Same units, same code and same line on every platform. */
typedef struct wide_case {
  /* Not terminated; length says how many units count, and a surrogate pair fills two places. */
  uint16_t units[16];
  size_t length;
  int type;
  int code;
  /* The complete line expected in the log, compared to the last byte, including which position or
     part the message blames. */
  const char* line;
} wide_case;

/* Expands to two initialisers, high surrogate first, so each use in an array adds 2 to the length
   that the case must state. */
#define EMOJI 0xD83D, 0xDE00 /* U+1F600 */
/* The same character in the four bytes of UTF-8, as the log has to show it. */
#define EMOJI_UTF8 "\xF0\x9F\x98\x80"

static void test_wide_text(void) {
  /* In the first case 11 digits and a pair make 13 units, over the limit of 12, though they are 12
     characters to the eye. In the second, unit 2, counted from 0, is the low surrogate where the
     date needs its space. The last two hold half a pair. Some literals are split so that a
     hexadecimal escape does not swallow the digit behind it. */
  static const wide_case cases[] = {
      {{'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', EMOJI},
       13,
       VU_TYPE_INTEGER,
       403,
       "[12345678901" EMOJI_UTF8 "] is an invalid integer - length is greater than [12]."},
      {{'0', EMOJI, ' ', 'J', 'A', 'N', ' ', '2', '0', '2'},
       11,
       VU_TYPE_DATE,
       402,
       "[0" EMOJI_UTF8 " JAN 202] is an invalid date - character at position [2] must be space "
       "or tab."},
      {{'1', '2', ':', EMOJI},
       5,
       VU_TYPE_TIME,
       401,
       "[12:" EMOJI_UTF8 "] is an invalid time - minute must be an integer."},
      {{'1', 0xD83D, '2'},
       3,
       VU_TYPE_INTEGER,
       408,
       "[1\xEF\xBF\xBD"
       "2] is an invalid integer - not a valid number."},
      {{'1', '2', ':', '3', 0xDE00},
       5,
       VU_TYPE_TIME,
       401,
       "[12:3\xEF\xBF\xBD] is an invalid time - minute must be an integer."},
  };
  log_record record;
  vu_error error;
  size_t i;

  /* The zeroed record also makes an unused slot an empty string, which is what the comparison
     below reads when a case logs nothing. */
  memset(&record, 0, sizeof record);
  /* The five cases stay below the 10 lines that the throttle lets through, so this test needs no
     frozen clock. */
  CHECK_OK(vu_set_log_sink(record_line, &record, &error));
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const wide_case* c = &cases[i];
    int valid = -1;
    int code = -1;
    /* The index at which this case's line has to land. Remembering it keeps the cases apart even
       when an earlier one logged too much or too little. */
    const int logged = record.count;
    CHECK_OK(vu_is_valid_value_w(c->units, c->length, c->type, &valid, &code, &error));
    /* Asks for exactly one new line as well as for its text, so a reason logged twice would fail. */
    if (valid != 0 || code != c->code || record.count != logged + 1 ||
        strcmp(record.lines[logged], c->line) != 0) {
      fprintf(stderr, "  wide case %u: valid %d, code %d, logged \"%s\"; expected 0, %d, \"%s\"\n",
              (unsigned)i, valid, code, record.count > logged ? record.lines[logged] : "", c->code,
              c->line);
      ++g_failures;
    }
  }
  CHECK_OK(vu_set_log_sink(NULL, NULL, &error));
}

/* ---- Parser ---- */

static vu_parser* sample_parser(void) {
  vu_parser* parser = NULL;
  vu_error error;
  /* The arguments are the bytes the tests build with: 0x9B for the one-byte introducer, 0x1B and
     '[' for the two-byte one, '`' to close a position and 'b' to close a repeat count. The caller
     destroys the parser. */
  CHECK_OK(vu_parser_create(0x9B, 0x1B, '[', '`', 'b', &parser, &error));
  return parser;
}

static void test_parser(void) {
  /* Two pieces in the one-byte form: ABC at position 12 and XY at position 4. The introducers
     stand at offsets 0 and 7. */
  static const unsigned char pieces[] = {0x9B, '1',  '2', '`', 'A', 'B',
                                         'C',  0x9B, '4', '`', 'X', 'Y'};
  /* Two bytes of data come before the first position, which tells the strict check from the
     lenient one. */
  static const unsigned char leading[] = {'a', 'b', 0x9B, '5', '`', 'd'};
  /* A run in the two-byte form. The 5 is the whole length of the run, counting the x already
     there: the result is xxxxxy, six bytes, and not seven. */
  static const unsigned char run[] = {'x', 0x1B, '[', '5', 'b', 'y'};
  vu_parser* parser = sample_parser();
  vu_partial_update_position positions[2];
  unsigned char octets[8];
  size_t count = 0;
  int flag = -1;
  vu_error error;

  /* The two-byte form is in force at creation. */
  CHECK_OK(vu_parser_is_partial_update(parser, pieces, sizeof pieces, 0, &flag, &error));
  /* The introducer 0x9B means nothing while the two-byte form is in force, so these bytes pass for
     plain data. */
  CHECK(flag == 0);
  /* Switches to the one-byte form for the checks on positions; it is switched back before the run
     is expanded. */
  vu_parser_set_use_two_byte_csi(parser, 0);
  /* The argument after the length, when 1, asks that the data begin with a position; with 0 a
     position anywhere is enough. pieces begins with one and passes the strict check. */
  CHECK_OK(vu_parser_is_partial_update(parser, pieces, sizeof pieces, 1, &flag, &error));
  CHECK(flag == 1);
  /* The same bytes give 0 here and 1 in the next call, because the first position comes only after
     "ab". */
  CHECK_OK(vu_parser_is_partial_update(parser, leading, sizeof leading, 1, &flag, &error));
  CHECK(flag == 0);
  CHECK_OK(vu_parser_is_partial_update(parser, leading, sizeof leading, 0, &flag, &error));
  CHECK(flag == 1);

  CHECK_OK(vu_parser_get_partial_update_positions(parser, pieces, sizeof pieces, positions, 2,
                                                  &count, &error));
  CHECK(count == 2);
  /* Offsets count from 0 in the input: the digits "12" start at 1 and are 2 long, and their data
     ABC starts at 4, right behind the '`'. */
  CHECK(positions[0].position_offset == 1 && positions[0].position_length == 2 &&
        positions[0].data_offset == 4 && positions[0].data_length == 3);
  /* The second introducer ends the first piece's data, so "4" is found at 8 and XY at 10. */
  CHECK(positions[1].position_offset == 8 && positions[1].position_length == 1 &&
        positions[1].data_offset == 10 && positions[1].data_length == 2);
  CHECK_OK(vu_parser_get_partial_update_positions(parser, leading, sizeof leading, positions, 2,
                                                  &count, &error));
  /* Data before the first position gets a record of its own, marked by a position length of 0.
     Here it covers "ab", and the real piece "d" follows at offset 5. */
  CHECK(count == 2 && positions[0].position_length == 0 && positions[0].data_length == 2 &&
        positions[1].data_offset == 5);
  /* Too small an array: the first records and the number needed. */
  memset(positions, 0, sizeof positions);
  /* There is room for one record where two are needed. The second element was zeroed before, so
     writing past the stated capacity would show. */
  CHECK(vu_parser_get_partial_update_positions(parser, pieces, sizeof pieces, positions, 1, &count,
                                               &error) == VU_ERROR_BUFFER);
  /* count gives the 2 records needed, not the 1 written, so a caller can enlarge the array and
     call again. */
  CHECK(error.status == VU_ERROR_BUFFER && count == 2 && positions[0].data_length == 3 &&
        positions[1].data_length == 0);

  /* run is written with 0x1B and '[', so the two-byte form must be in force again. */
  vu_parser_set_use_two_byte_csi(parser, 1);
  CHECK_OK(vu_parser_expand_compressed_octets(parser, run, sizeof run, octets, sizeof octets,
                                              &count, &error));
  CHECK(count == 6 && memcmp(octets, "xxxxxy", 6) == 0);
  CHECK(vu_parser_expand_compressed_octets(parser, run, sizeof run, octets, 3, &count, &error) ==
        VU_ERROR_BUFFER);
  /* The count is again the full size, 6, though just the first 3 bytes fit. */
  CHECK(count == 6 && memcmp(octets, "xxx", 3) == 0);
  /* Empty input with no output buffer is a valid call, and a capacity of 0 is enough for a result
     of 0 bytes. */
  CHECK_OK(vu_parser_expand_compressed_octets(parser, NULL, 0, NULL, 0, &count, &error));
  CHECK(count == 0);
  vu_parser_destroy(parser);
}

/* ---- Decoder ---- */

typedef struct decode_events {
  /* The events in order of arrival, each ended by a semicolon, so that one strcmp covers their
     kinds, order and contents. */
  char text[512];
  int abort_at_field; /* abort from the nth on_field_id; 0 never */
  int log_at_value;   /* switch the protocol log on from the nth on_field_value; 0 never */
  /* Compared with log_at_value after it has been raised, so the first value is number 1 and a
     setting of 0 matches none. */
  int values;
  /* Counts the field identifiers in the same way for abort_at_field. */
  int fields;
} decode_events;

/* Adds the kind, the data and a semicolon to the text. The data is counted and not terminated, so
   it is copied by its length. */
static void add_event(decode_events* events, const char* kind, const void* data, size_t length) {
  size_t used = strlen(events->text);
  /* The 2 stands for the semicolon and the terminator. An event that does not fit is left out
     whole, which makes the comparison with the expected text fail instead of writing past the end. */
  if (used + strlen(kind) + length + 2 < sizeof events->text) {
    strcat(events->text, kind);
    memcpy(events->text + used + strlen(kind), data, length);
    /* The terminator has to be in place before the next strcat, which searches for the end of the
       string. With "id 25;" in the text and "value " as the kind, the data starts at 6 + 6 = 12,
       and 5 bytes of data put the terminator at 17. */
    events->text[used + strlen(kind) + length] = '\0';
    strcat(events->text, ";");
  }
}

static void on_field_id(vu_decoder* decoder, void* user_data, const char* id, size_t length) {
  decode_events* events = (decode_events*)user_data;
  /* Recorded before a possible abort, so the field that triggers the abort still appears in the
     text. */
  add_event(events, "id ", id, length);
  ++events->fields;
  /* Aborts from inside the decoder's own callback, which is the use the test is about. */
  if (events->fields == events->abort_at_field) vu_decoder_abort_parsing(decoder);
}

static void on_field_value(vu_decoder* decoder, void* user_data, const unsigned char* data,
                           size_t length) {
  decode_events* events = (decode_events*)user_data;
  add_event(events, "value ", data, length);
  /* Turns the log on while the decoder is in the middle of a field, to see from which step onwards
     the log is written. */
  if (++events->values == events->log_at_value) vu_decoder_enable_protocol_logging(decoder, 1);
}

static void on_field_partial_update(vu_decoder* decoder, void* user_data, const unsigned char* data,
                                    uint32_t position, size_t length) {
  char kind[16];
  (void)decoder;
  /* The position is part of the kind, so two pieces with the same data at different places do not
     look alike. */
  sprintf(kind, "piece %u ", (unsigned)position);
  add_event((decode_events*)user_data, kind, data, length);
}

static void on_field_empty_partial_update(vu_decoder* decoder, void* user_data) {
  (void)decoder;
  add_event((decode_events*)user_data, "empty", "", 0);
}

static const char* lookup_field_name(vu_decoder* decoder, void* user_data, const char* id,
                                     size_t length, size_t* name_length) {
  (void)decoder;
  (void)user_data;
  /* A null result means that there is no name, and the log then shows the identifier itself, as it
     does for ROW64_3 and 40. */
  if (!text_is(id, length, "25")) return NULL;
  *name_length = 3;
  /* A string literal stays valid after the return; the length goes back through name_length. */
  return "ASK";
}

/* GS and the header, then RS before each field and US between its identifier and value, and FS at
   the end. The three fields are a value with a compressed run, a partial update in two pieces, and
   a position without data, which is an empty partial update. The literal is split where a
   following letter or digit would be read as part of the hexadecimal escape; sizeof minus 1 drops
   the terminator. */
static const char sample_insert[] =
    "\x1dHDR\x1e"
    "25\x1f"
    "A\x1b[5b\x1e"
    "ROW64_3\x1f"
    "\x1b[5`xy\x1b[12`z\x1e"
    "40\x1f"
    "\x1b[3`\x1c";

static void test_decoder(void) {
  /* The callbacks are given by position, so their order here must follow the order of the
     structure's members. */
  static const vu_decoder_callbacks callbacks = {on_field_id, on_field_value,
                                                 on_field_partial_update,
                                                 on_field_empty_partial_update, lookup_field_name};
  /* Leaves out all callbacks but the first, for the check that events without a listener are
     dropped. */
  static const vu_decoder_callbacks ids_only = {on_field_id, NULL, NULL, NULL, NULL};
  vu_parser* parser = sample_parser();
  vu_decoder* decoder = NULL;
  decode_events events;
  log_record record;
  vu_error error;
  size_t length = 0;
  const char* logs;
  int decoded = -1;

  memset(&events, 0, sizeof events);
  CHECK_OK(vu_decoder_create(&callbacks, &events, &decoder, &error));
  CHECK_OK(vu_decoder_parse_insert(decoder, parser, (const unsigned char*)sample_insert,
                                   sizeof sample_insert - 1, &decoded, &error));
  CHECK(decoded == 1);
  /* The run "A, repeated to 5" arrives expanded, while the partial update arrives piece by piece
     with its positions taken out of the data. */
  CHECK(strcmp(events.text, "id 25;value AAAAA;id ROW64_3;piece 5 xy;piece 12 z;id 40;empty;") ==
        0);
  logs = vu_decoder_get_protocol_logs(decoder, &length);
  /* Without logging the log is an empty terminated text, not a null pointer. */
  CHECK(length == 0 && logs[0] == '\0');

  /* With the log on, and aborted from the second field: no further events,
   * but a complete log. */
  memset(&events, 0, sizeof events);
  /* Set after the memset, which would otherwise wipe it. The second field is ROW64_3. */
  events.abort_at_field = 2;
  vu_decoder_enable_protocol_logging(decoder, 1);
  CHECK_OK(vu_decoder_parse_insert(decoder, parser, (const unsigned char*)sample_insert,
                                   sizeof sample_insert - 1, &decoded, &error));
  /* An aborted message counts as not decoded, though the call itself still returns VU_OK. */
  CHECK(decoded == 0);
  /* The identifier of the second field was already reported when the abort came; its pieces and
     the third field are not. */
  CHECK(strcmp(events.text, "id 25;value AAAAA;id ROW64_3;") == 0);
  logs = vu_decoder_get_protocol_logs(decoder, &length);
  CHECK(length == strlen(logs));
  {
    /* The identifier 25 appears as ASK because lookup_field_name knows it, while ROW64_3 appears
       as it came. */
    static const char expected_start[] = "\r\n    ASK = [AAAAA]\r\n    ROW64_3 = ";
    CHECK(strncmp(logs, expected_start, sizeof expected_start - 1) == 0);
  }
  /* Field 40 comes after the abort, so its line shows that decoding went on for the sake of the
     log. */
  CHECK(strstr(logs, "\r\n    40 = []") != NULL);

  /* Switched on from the first field's value, the log goes on from the next
   * logged step, the second field's name, after the text that the last
   * logged decode left. */
  CHECK_OK(vu_decoder_parse_insert(decoder, parser,
                                   (const unsigned char*)"\x1dH\x1e"
                                                         "1\x1f"
                                                         "A\x1c",
                                   7, &decoded, &error));
  /* Turning the log off does not clear its text, and the line for field 1 is still expected below. */
  vu_decoder_enable_protocol_logging(decoder, 0);
  memset(&events, 0, sizeof events);
  /* The first value belongs to field 7, so the log is switched on after that field's name has gone
     by. */
  events.log_at_value = 1;
  CHECK_OK(vu_decoder_parse_insert(decoder, parser,
                                   (const unsigned char*)"\x1dH\x1e"
                                                         "7\x1f"
                                                         "X\x1e"
                                                         "8\x1f"
                                                         "Y\x1c",
                                   11, &decoded, &error));
  logs = vu_decoder_get_protocol_logs(decoder, &length);
  /* Field 7 is missing altogether, and field 8 follows directly on the text from the earlier
     message: the new decode did not start the log afresh, because logging was off when it began. */
  CHECK(decoded == 1 && strcmp(logs, "\r\n    1 = [A]\r\n    8 = [Y]") == 0);
  vu_decoder_destroy(decoder);

  /* Events without a callback are dropped; an empty partial update without
   * one logs its debug line. A decode error gives 0. */
  memset(&events, 0, sizeof events);
  memset(&record, 0, sizeof record);
  CHECK_OK(vu_set_log_sink(record_line, &record, &error));
  /* A new decoder for the same parser; the first one had a full set of callbacks, which were given
     at creation. */
  CHECK_OK(vu_decoder_create(&ids_only, &events, &decoder, &error));
  CHECK_OK(vu_decoder_parse_insert(decoder, parser, (const unsigned char*)sample_insert,
                                   sizeof sample_insert - 1, &decoded, &error));
  /* The values and pieces have no callback and leave no trace, but the message still counts as
     decoded. */
  CHECK(decoded == 1 && strcmp(events.text, "id 25;id ROW64_3;id 40;") == 0);
  /* Field 40 has an empty partial update and nobody to tell, so it goes to the log as a debug
     line. The sink receives it at that level. */
  CHECK(record.count == 1 && record.levels[0] == VU_LOG_DEBUG &&
        strcmp(record.lines[0], "Empty partial update ignored") == 0);
  /* The second RS comes where an identifier was due, so the message is malformed. This shows in
     decoded, not in the status. */
  CHECK_OK(vu_decoder_parse_insert(decoder, parser, (const unsigned char*)"\x1dH\x1e\x1e", 4,
                                   &decoded, &error));
  CHECK(decoded == 0);
  CHECK_OK(vu_set_log_sink(NULL, NULL, &error));
  vu_decoder_destroy(decoder);
  vu_parser_destroy(parser);
}

/* ---- Encoder and page row update ---- */

/* Decodes the encoder's message with the sample parser into `events`. */
static int decode_encoded(const vu_encoder* encoder, vu_parser* parser, decode_events* events) {
  /* No name lookup is needed, because the protocol log stays off in this helper. */
  static const vu_decoder_callbacks callbacks = {
      on_field_id, on_field_value, on_field_partial_update, on_field_empty_partial_update, NULL};
  vu_decoder* decoder = NULL;
  vu_error error;
  size_t length = 0;
  /* The bytes belong to the encoder and are not freed here; they are decoded before the encoder is
     used again. */
  const unsigned char* data = vu_encoder_get_data(encoder, &length);
  int decoded = -1;
  /* Also zeroes abort_at_field and log_at_value, so neither can interfere with the decode. */
  memset(events, 0, sizeof *events);
  CHECK_OK(vu_decoder_create(&callbacks, events, &decoder, &error));
  CHECK_OK(vu_decoder_parse_insert(decoder, parser, data, length, &decoded, &error));
  vu_decoder_destroy(decoder);
  return decoded;
}

/* Builds messages and reads them back through decode_encoded, so encoder and decoder are checked
   against each other. The one encoder serves all steps, and each begin_insert starts a new message
   unless it is refused. */
static void test_encoder(void) {
  static const char row_old[] = "EUR     1.0840    1.0843";
  /* Differs from row_old in two characters: the fourteenth, 0 to 2, and the twenty-fourth, 3 to 5,
     counted from 1. */
  static const char row_new[] = "EUR     1.0842    1.0845";
  vu_piece pieces[2];
  unsigned char run[40];
  vu_parser* parser = sample_parser();
  vu_encoder* encoder = NULL;
  vu_page_row_update* update = NULL;
  const vu_page_row_piece* row_pieces;
  decode_events events;
  vu_error error;
  size_t compressed = 0;
  size_t plain = 0;
  size_t count = 0;
  int kind = -1;

  /* 40 equal bytes are long enough for compression to make a visible difference in the message's
     size. */
  memset(run, 'A', sizeof run);
  pieces[0].position = 5;
  pieces[0].data = (const unsigned char*)"xy";
  pieces[0].length = 2;
  pieces[1].position = 12;
  pieces[1].data = (const unsigned char*)"z";
  pieces[1].length = 1;

  /* Every kind of field, read back as it was given; the run compressed. */
  CHECK_OK(vu_encoder_create(parser, &encoder, &error));
  /* A new encoder compresses without being told to, so the first message below is the compressed
     one. */
  CHECK(vu_encoder_get_compression(encoder) == 1);
  CHECK_OK(vu_encoder_begin_insert(encoder, TEXT("HDR"), &error));
  CHECK_OK(vu_encoder_add_field_value(encoder, TEXT("25"), run, sizeof run, &error));
  CHECK_OK(vu_encoder_add_field_partial_update(encoder, TEXT("ROW64_3"), pieces, 2, &error));
  /* No pieces at all makes an empty partial update, and a null array is accepted because the count
     is 0. */
  CHECK_OK(vu_encoder_add_field_partial_update(encoder, TEXT("40"), NULL, 0, &error));
  CHECK_OK(vu_encoder_end_insert(encoder, &error));
  CHECK(vu_encoder_get_refusal(encoder) == VU_REFUSAL_NONE);
  /* Just the size is wanted here, for the comparison with the uncompressed message below. */
  vu_encoder_get_data(encoder, &compressed);
  CHECK(decode_encoded(encoder, parser, &events) == 1);
  CHECK(strcmp(events.text,
               "id 25;value AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA;id ROW64_3;"
               "piece 5 xy;piece 12 z;id 40;empty;") == 0);

  vu_encoder_set_compression(encoder, 0);
  CHECK(vu_encoder_get_compression(encoder) == 0);
  CHECK_OK(vu_encoder_begin_insert(encoder, TEXT("HDR"), &error));
  CHECK_OK(vu_encoder_add_field_value(encoder, TEXT("25"), run, sizeof run, &error));
  CHECK_OK(vu_encoder_end_insert(encoder, &error));
  vu_encoder_get_data(encoder, &plain);
  /* GS 1, header 3, RS 1, identifier 2, US 1, the 40 bytes of the run and FS 1, which makes 49.
     The compressed message carried two more fields and still had to be shorter. */
  CHECK(plain == 1 + 3 + 1 + 2 + 1 + sizeof run + 1 && compressed < plain);

  /* Refusals name the field and leave the message as it was. */
  CHECK_OK(vu_encoder_begin_insert(encoder, TEXT("HDR"), &error));
  /* The value contains 0x1E, the separator between fields, which would cut the field in two for
     whoever decodes the message. */
  CHECK(vu_encoder_add_field_value(encoder, TEXT("BAD_FIELD"),
                                   (const unsigned char*)"a\x1e"
                                                         "b",
                                   3, &error) == VU_ERROR_REFUSED);
  CHECK(error.status == VU_ERROR_REFUSED && strstr(error.message, "BAD_FIELD") != NULL);
  CHECK(vu_encoder_get_refusal(encoder) == VU_REFUSAL_SEPARATOR_IN_VALUE);
  vu_encoder_get_data(encoder, &count);
  /* GS and the three bytes of the header: the refused field left nothing behind, not even its
     separator. */
  CHECK(count == 4);
  /* A message without any field cannot be ended. This refusal too leaves the message open, and the
     next call adds a field to it. */
  CHECK(vu_encoder_end_insert(encoder, &error) == VU_ERROR_REFUSED);
  CHECK(vu_encoder_get_refusal(encoder) == VU_REFUSAL_NO_FIELD);
  /* A refused header keeps the message being built, which goes on. */
  CHECK_OK(vu_encoder_add_field_value(encoder, TEXT("F"), (const unsigned char*)"abc", 3, &error));
  /* The header text is exactly 32 bytes long and is refused, so it marks the first length beyond
     the limit. */
  CHECK(vu_encoder_begin_insert(encoder, TEXT("A_HEADER_OF_32_BYTES_IS_TOO_LONG"), &error) ==
        VU_ERROR_REFUSED);
  CHECK(vu_encoder_get_refusal(encoder) == VU_REFUSAL_HEADER_TOO_LONG);
  vu_encoder_get_data(encoder, &count);
  /* GS and the header are 4 bytes, RS, F and US are 3, and abc is 3, so 10 bytes of the open
     message are still there. */
  CHECK(count == 4 + 3 + 3);
  CHECK_OK(vu_encoder_end_insert(encoder, &error));
  CHECK(decode_encoded(encoder, parser, &events) == 1);
  /* The message that survived three refusals holds the one field that was accepted. */
  CHECK(strcmp(events.text, "id F;value abc;") == 0);

  /* The cheapest update of a row: two pieces here, sent and read back. */
  vu_encoder_set_compression(encoder, 1);
  CHECK_OK(vu_page_row_update_create(&update, &error));
  /* The 1 before the result allows an update in pieces. The encoder is passed in because the costs
     depend on how it would write the row. */
  CHECK_OK(vu_page_row_update_choose(update, encoder, (const unsigned char*)row_old,
                                     sizeof row_old - 1, (const unsigned char*)row_new,
                                     sizeof row_new - 1, 1, &kind, &error));
  CHECK(kind == VU_ROW_PIECES);
  /* The array belongs to the update object. It is read here before the object is asked to choose
     again. */
  row_pieces = vu_page_row_update_get_pieces(update, &count);
  /* Positions count from 1, as they are sent: the changed characters stand at indexes 13 and 23 of
     the row. */
  CHECK(count == 2 && row_pieces[0].position == 14 && row_pieces[0].length == 1 &&
        row_pieces[1].position == 24 && row_pieces[1].length == 1);
  /* Each piece costs the two-byte introducer, two digits, the '`' and one byte of data: 6 bytes,
     so 12 for both, against the 24 characters of the row. */
  CHECK(vu_page_row_update_get_cost(update) == 2 * (2 + 2 + 1 + 1));
  CHECK_OK(vu_encoder_begin_insert(encoder, TEXT("PAGE"), &error));
  /* Adds whatever form the update object has chosen. The new row goes along as well, for the case
     that it has to be sent whole. */
  CHECK_OK(vu_encoder_add_page_row_update(
      encoder, TEXT("ROW64_4"), update, (const unsigned char*)row_new, sizeof row_new - 1, &error));
  CHECK_OK(vu_encoder_end_insert(encoder, &error));
  CHECK(decode_encoded(encoder, parser, &events) == 1);
  CHECK(strcmp(events.text, "id ROW64_4;piece 14 2;piece 24 5;") == 0);

  /* Without pieces the row goes whole; an unchanged row adds nothing. */
  CHECK_OK(vu_page_row_update_choose(update, encoder, (const unsigned char*)row_old,
                                     sizeof row_old - 1, (const unsigned char*)row_new,
                                     sizeof row_new - 1, 0, &kind, &error));
  /* With pieces forbidden there is no array to return, and the pointer is null. The && makes sure
     that count is read only after the call has set it. */
  CHECK(kind == VU_ROW_FULL && vu_page_row_update_get_pieces(update, &count) == NULL && count == 0);
  CHECK_OK(vu_page_row_update_choose(update, encoder, (const unsigned char*)row_new,
                                     sizeof row_new - 1, (const unsigned char*)row_new,
                                     sizeof row_new - 1, 1, &kind, &error));
  /* Old and new row are the same text, so there is nothing to send and the cost is 0. */
  CHECK(kind == VU_ROW_UNCHANGED && vu_page_row_update_get_cost(update) == 0);
  CHECK_OK(vu_encoder_begin_insert(encoder, TEXT("PAGE"), &error));
  /* Adding an unchanged row succeeds as a call but writes no field. */
  CHECK_OK(vu_encoder_add_page_row_update(
      encoder, TEXT("ROW64_4"), update, (const unsigned char*)row_new, sizeof row_new - 1, &error));
  vu_encoder_get_data(encoder, &count);
  /* GS and the four bytes of PAGE, so not even the row's identifier was added. */
  CHECK(count == 5);

  vu_page_row_update_destroy(update);
  vu_encoder_destroy(encoder);
  vu_parser_destroy(parser);
}

/* ---- Sanitizer ---- */

static void test_sanitizer(void) {
  /* An array and not a pointer to a literal, since the sanitizer changes the text in place. */
  char row[] = "ab{~`";
  char legal[] = "ROW 1 ~";
  log_record record;
  vu_error error;
  int changed = -1;

  memset(&record, 0, sizeof record);
  CHECK_OK(vu_set_log_sink(record_line, &record, &error));
  CHECK_OK(vu_sanitize_quarn_row(row, 5, TEXT("PAGE"), &changed, &error));
  /* Letters become upper case and '{' becomes '?', while '~' and '`' are left as they are. */
  CHECK(changed == 1 && strcmp(row, "AB?~`") == 0);
  /* One warning for the lower-case letters and another for the character replaced. Both name the
     page, and both must start with the expected words. */
  CHECK(record.count == 2 && record.levels[0] == VU_LOG_WARNING &&
        strstr(record.lines[0], "Insert to page PAGE contained lower case") == record.lines[0] &&
        strstr(record.lines[1], "Insert to Quarn page PAGE contained a character") ==
            record.lines[1]);
  /* A clean row is left alone and reported as unchanged. */
  CHECK_OK(vu_sanitize_quarn_row(legal, 7, TEXT("PAGE"), &changed, &error));
  CHECK(changed == 0 && strcmp(legal, "ROW 1 ~") == 0);
  /* A zero byte is a byte like any other; the warnings are not repeated. */
  CHECK_OK(vu_sanitize_quarn_row(legal, sizeof legal, TEXT("OTHER"), &changed, &error));
  /* sizeof takes in the terminator, so 8 bytes are checked and the zero byte becomes '?'. The
     array is then no longer a string, which is why memcmp is used. No warning is added, though the
     page has another name. */
  CHECK(changed == 1 && memcmp(legal, "ROW 1 ~?", 8) == 0 && record.count == 2);
  /* An empty row needs no pointer, and neither does an empty page name. */
  CHECK_OK(vu_sanitize_quarn_row(NULL, 0, NULL, 0, &changed, &error));
  CHECK(changed == 0);
  CHECK_OK(vu_set_log_sink(NULL, NULL, &error));
}

/* ---- Errors ---- */

/* ---- Page and record images ---- */

static int row_is(const vu_page_image* image, uint32_t row, const char* expected) {
  /* Gives a null pointer for a row that the image does not have; the next test then returns 0 for
     it. */
  const unsigned char* bytes = vu_page_image_get_row(image, row);
  size_t width = vu_page_image_get_width(image);
  size_t length = strlen(expected);
  size_t i;
  /* A text longer than the row is turned away before memcmp, which would otherwise read past the
     row's end. */
  if (!bytes || length > width || memcmp(bytes, expected, length) != 0) return 0;
  /* The rest of the row must be blank, so leftovers behind the expected text are noticed, and an
     expected text of "" asks for an empty row. */
  for (i = length; i < width; ++i) {
    if (bytes[i] != ' ') return 0;
  }
  return 1;
}

/* Compares the value only as far as value_start goes, so a row of 64 bytes can be checked by its
   beginning. Where the full length matters, the caller checks value_length beside this; an empty
   value_start accepts any value. */
static int field_is(const vu_record_field* field, int32_t fid, const char* id,
                    const char* value_start, uint32_t row) {
  return field->fid == fid && text_is(field->id, field->id_length, id) &&
         field->value_length >= strlen(value_start) &&
         memcmp(field->value, value_start, strlen(value_start)) == 0 && field->row == row;
}

static void test_page_image(const vu_dictionary* dictionary) {
  vu_page_image* image = NULL;
  vu_error error;
  int applied = -1;
  /* Positions count from 1. The second piece reaches from 9 to 11, one byte past the row of 10
     used below. */
  vu_piece pieces[2] = {{3, (const unsigned char*)"xy", 2}, {9, (const unsigned char*)"ZZZ", 3}};

  CHECK_OK(vu_page_image_create_for_width(dictionary, 64, &image, &error));
  /* The caller names just the width; the 14 rows come from the dictionary's page fields of that
     width. */
  CHECK(vu_page_image_get_width(image) == 64 && vu_page_image_get_row_count(image) == 14);
  /* Valid rows are 1 to 14, and a new row is blank. Asking for row 0 or 15 gives a null pointer. */
  CHECK(row_is(image, 14, "") && vu_page_image_get_row(image, 15) == NULL &&
        vu_page_image_get_row(image, 0) == NULL);
  vu_page_image_destroy(image);

  CHECK_OK(vu_page_image_create(10, 2, &image, &error));
  CHECK_OK(
      vu_page_image_set_row(image, 1, (const unsigned char*)"ABCDEFGHIJKL", 12, &applied, &error));
  /* The twelve letters are cut after J, the tenth. What fits is stored, and VU_APPLIED_CUT tells
     that something was lost. */
  CHECK(applied == VU_APPLIED_CUT && row_is(image, 1, "ABCDEFGHIJ"));
  CHECK_OK(vu_page_image_apply_pieces(image, 1, pieces, 1, &applied, &error));
  /* The piece at position 3 overwrites C and D and leaves the rest of the row in place. */
  CHECK(applied == VU_APPLIED && row_is(image, 1, "ABxyEFGHIJ"));
  CHECK_OK(vu_page_image_apply_pieces(image, 1, pieces, 2, &applied, &error));
  /* ZZZ fills columns 9 and 10 and its third byte is dropped. One cut piece is enough to turn the
     result for the whole call into VU_APPLIED_CUT. */
  CHECK(applied == VU_APPLIED_CUT && row_is(image, 1, "ABxyEFGHZZ"));
  /* The image has 2 rows. A third is not an error of the call but a result of its own, with the
     status still VU_OK. */
  CHECK_OK(vu_page_image_set_row(image, 3, (const unsigned char*)"A", 1, &applied, &error));
  CHECK(applied == VU_NO_SUCH_ROW);
  CHECK(vu_page_image_apply_pieces(image, 1, NULL, 1, &applied, &error) == VU_ERROR_ARGUMENT);
  /* Blanks the rows but keeps the image, its size and the pointer usable. */
  vu_page_image_clear(image);
  CHECK(row_is(image, 1, ""));
  vu_page_image_destroy(image);
  /* Destroying a null pointer is allowed and does nothing. */
  vu_page_image_destroy(NULL);
  CHECK(vu_page_image_create(1, 1, NULL, &error) == VU_ERROR_ARGUMENT);
}

/* Applies two messages and a few direct changes to one image and follows what is kept. The same
   field arrives once by name and once by FID and must end up as one field. */
static void test_record_image(const vu_dictionary* dictionary) {
  /* ROW64_4 in pieces, BID whole, then ROW64_4 again by its FID. */
  static const char first[] =
      "\x1dPAGE.SAMPLE\x1eROW64_4\x1f\x1b[1`EUR\x1b[10`1.0842"
      "\x1e"
      "22\x1f"
      "101 1/4\x1eHEADLINE\x1f\x1c";
  /* 218 is the FID of ROW64_4. The first message put 1.0842 at positions 10 to 15, so a 5 at
     position 15 makes it 1.0845. */
  static const char second[] =
      "\x1dPAGE.SAMPLE\x1e"
      "218\x1f\x1b[15`5\x1c";
  vu_parser* parser = sample_parser();
  vu_record_image* image = NULL;
  vu_record_field field;
  vu_error error;
  int decoded = -1, applied = -1, found = -1;
  const vu_page_image* page;
  vu_piece piece = {2, (const unsigned char*)"OK", 2};

  CHECK_OK(vu_record_image_create(dictionary, &image, &error));
  /* There is no page until a page row has arrived, so the pointer has to be fetched again after
     the first message. */
  CHECK(vu_record_image_get_page(image) == NULL && vu_record_image_get_field_count(image) == 0);
  CHECK_OK(vu_record_image_apply_insert(image, parser, (const unsigned char*)first,
                                        sizeof first - 1, &decoded, &error));
  CHECK(decoded == 1);
  CHECK_OK(vu_record_image_apply_insert(image, parser, (const unsigned char*)second,
                                        sizeof second - 1, &decoded, &error));
  /* Three fields and not four, because 218 was recognised as ROW64_4 and changed the field already
     there. */
  CHECK(decoded == 1 && vu_record_image_get_field_count(image) == 3);
  CHECK_OK(vu_record_image_get_field(image, 0, &field, &error));
  /* The field keeps the identifier it first came with, and its place as the first. EUR ends at 3
     and the price starts at 10, which leaves the six blanks between them; the value is filled up
     to the row's 64 bytes. */
  CHECK(field_is(&field, 218, "ROW64_4", "EUR      1.0845 ", 4) && field.value_length == 64);
  CHECK_OK(vu_record_image_get_field(image, 1, &field, &error));
  /* Row 0 marks a field that is not part of a page, and its value keeps its own length. */
  CHECK(field_is(&field, 22, "22", "101 1/4", 0) && field.value_length == 7);
  CHECK_OK(vu_record_image_get_field(image, 2, &field, &error));
  /* HEADLINE was sent without a value, and is kept as a field with an empty one. */
  CHECK(field_is(&field, 40, "HEADLINE", "", 0) && field.value_length == 0);
  /* Indexes run from 0, so 3 is the first one beyond the three fields. */
  CHECK(vu_record_image_get_field(image, 3, &field, &error) == VU_ERROR_ARGUMENT);
  /* The page belongs to the image and is not destroyed separately. The pointer is used again below
     and shows later changes. */
  page = vu_record_image_get_page(image);
  CHECK(page != NULL && vu_page_image_get_row_count(page) == 14 &&
        row_is(page, 4, "EUR      1.0845"));

  /* Pieces can also change a field that is not a page row: OK at position 2 turns "101 1/4" into
     "1OK 1/4". */
  CHECK_OK(vu_record_image_apply_pieces(image, TEXT("BID"), &piece, 1, &applied, &error));
  CHECK(applied == VU_APPLIED);
  /* Adds ROW64_1 as a fourth field and fills row 1 of the page in the same step. */
  CHECK_OK(vu_record_image_apply_value(image, TEXT("ROW64_1"), (const unsigned char*)"TITLE", 5,
                                       &applied, &error));
  CHECK(applied == VU_APPLIED && row_is(page, 1, "TITLE"));
  /* Asked for by its name, the field is found although it arrived under the identifier 22, which
     it still carries. */
  CHECK_OK(vu_record_image_find_field(image, TEXT("BID"), &found, &field, &error));
  CHECK(found == 1 && field_is(&field, 22, "22", "1OK 1/4", 0));
  CHECK_OK(vu_record_image_find_field(image, TEXT("ROW64_9"), &found, &field, &error));
  CHECK(found == 0);
  CHECK_OK(vu_record_image_apply_pieces(image, TEXT("ROW64_9"), NULL, 0, &applied, &error));
  /* An update with no pieces counts as applied but does not create the field: the four are the
     three from the messages and ROW64_1. */
  CHECK(applied == VU_APPLIED && vu_record_image_get_field_count(image) == 4);
  CHECK(vu_record_image_get_cut_count(image) == 0);
  /* The missing parser makes the call fail before the truncated message could matter. */
  CHECK(vu_record_image_apply_insert(image, NULL, (const unsigned char*)first, 1, &decoded,
                                     &error) == VU_ERROR_ARGUMENT);
  vu_record_image_destroy(image);
  vu_record_image_destroy(NULL);
  vu_parser_destroy(parser);
}

/* Both tests share one dictionary. They destroy their images themselves, so the instance goes
   last. */
static void test_images(const char* directory) {
  const vu_dictionary* dictionary = NULL;
  vu_error error;
  CHECK_OK(vu_setup(directory, strlen(directory), &error));
  CHECK_OK(vu_dictionary_instance(&dictionary, &error));
  test_page_image(dictionary);
  test_record_image(dictionary);
  vu_dictionary_destroy_instance();
}

/* ---- Checking ---- */

static int problem_is(const vu_check_problem* problem, uint32_t field, const char* id, int32_t fid,
                      const char* name, int kind, int code, const char* text,
                      const char* explanation) {
  /* Derives two members from the expected numbers: an FID of 0 means that the dictionary does not
     hold the field, and a code of 0 that the problem has none. A case can thus not expect a field
     that is held under FID 0. */
  return problem->field == field && text_is(problem->id, problem->id_length, id) &&
         problem->held == (fid != 0) && problem->fid == fid &&
         text_is(problem->name, problem->name_length, name) && problem->kind == kind &&
         problem->has_code == (code != 0) && problem->code == code &&
         text_is(problem->text, problem->text_length, text) &&
         text_is(problem->explanation, problem->explanation_length, explanation);
}

/* Fetches the problem and compares it in one condition, for use inside CHECK. */
static int problem_at_is(const vu_checker* checker, size_t index, uint32_t field, const char* id,
                         int32_t fid, const char* name, int kind, int code, const char* text,
                         const char* explanation) {
  vu_check_problem problem;
  vu_error error;
  /* The comparison runs only after a successful fetch; problem is not initialised, so the order of
     the two matters. */
  return vu_check_get_problem(checker, index, &problem, &error) == VU_OK &&
         problem_is(&problem, field, id, fid, name, kind, code, text, explanation);
}

static void test_explained_validation(void) {
  static const uint16_t surrogate_pair[] = {0xD83D, 0xDE00};
  /* Both reasons for "24:00:00", joined by a line feed: first the one found in the hh:mm part,
     then the one for the whole value. There is no line feed at the end. */
  static const char two_lines[] =
      "[24:00] is an invalid time - hour must be less than 24.\n"
      "[24:00:00] is an invalid time with seconds - hh:mm section is invalid.";
  uint16_t units[16];
  char buffer[200];
  char small[8];
  size_t length = 0;
  int valid = -1, code = -1, i;
  vu_error error;

  /* Both lines of a time with seconds, in both forms. */
  CHECK_OK(vu_is_valid_value_explained(TEXT("24:00:00"), VU_TYPE_TIME_SECONDS, &valid, &code,
                                       buffer, sizeof buffer, &length, &error));
  CHECK(valid == 0 && code == 401 && length == strlen(two_lines) && strcmp(buffer, two_lines) == 0);
  /* length is used for the input and for the result of the next call. The input length is passed
     by value, so the call may overwrite the variable. */
  length = widen("24:00:00", units);
  /* Clears the verdict of the narrow form, which would otherwise satisfy the check if the wide
     form wrote nothing. */
  valid = code = -1;
  CHECK_OK(vu_is_valid_value_explained_w(units, length, VU_TYPE_TIME_SECONDS, &valid, &code, buffer,
                                         sizeof buffer, &length, &error));
  CHECK(valid == 0 && code == 401 && strcmp(buffer, two_lines) == 0);
  /* Wide text explained in UTF-8. */
  CHECK_OK(vu_is_valid_value_explained_w(surrogate_pair, 2, VU_TYPE_INTEGER, &valid, &code, buffer,
                                         sizeof buffer, &length, &error));
  CHECK(strcmp(buffer, "[\xF0\x9F\x98\x80] is an invalid integer - not a valid number.") == 0);
  /* Too small a buffer: cut, the full length, and the verdict all the same. */
  valid = code = -1;
  CHECK(vu_is_valid_value_explained(TEXT("x"), VU_TYPE_PRICE, &valid, &code, small, sizeof small,
                                    &length, &error) == VU_ERROR_BUFFER);
  /* The buffer of 8 takes 7 characters and the terminator, "[x] is ". length is that of the
     complete explanation, so the caller knows what size to offer. */
  CHECK(valid == 0 && code == 408 && strcmp(small, "[x] is ") == 0 &&
        length == strlen("[x] is an invalid price - not a valid number."));
  /* A valid value: no explanation. */
  CHECK_OK(vu_is_valid_value_explained(TEXT("101 1/4"), VU_TYPE_PRICE, &valid, &code, buffer,
                                       sizeof buffer, &length, &error));
  /* The buffer held an explanation before, so the empty text shows that it is reset for a valid
     value. */
  CHECK(valid == 1 && code == 0 && length == 0 && buffer[0] == '\0');
  /* The length is a required result; a call without a place for it is refused even though the
     buffer would be large enough. */
  CHECK(vu_is_valid_value_explained(TEXT("x"), VU_TYPE_PRICE, &valid, &code, buffer, sizeof buffer,
                                    NULL, &error) == VU_ERROR_ARGUMENT);
  /* Past any burst of the throttle, every rejection is explained. */
  for (i = 0; i < 25; ++i) {
    /* 25 rejections in a row, where the log's throttle lets 10 through: explanations do not pass
       through it. */
    CHECK_OK(vu_is_valid_value_explained(TEXT("A"), VU_TYPE_ENUMERATED, &valid, &code, buffer,
                                         sizeof buffer, &length, &error));
    CHECK(strcmp(buffer, "[A] is an invalid enumeration value - value must be integer") == 0);
  }
}

/* Gives the checker the same fields in three ways: by direct calls, as an encoded message, and as
   the events of a decoder. The first two must find the same four problems. The checker belongs to
   the caller. */
static void test_checker(vu_checker* checker) {
  const vu_piece status_piece = {1, (const unsigned char*)"OPEN", 4};
  /* Six bytes from position 60 reach position 65, one past the field's 64. */
  const vu_piece row_piece = {60, (const unsigned char*)"123456", 6};
  vu_parser* parser = NULL;
  vu_encoder* encoder = NULL;
  const unsigned char* message = NULL;
  size_t length = 0;
  int decoded = -1;
  vu_check_problem problem;
  vu_error error;

  /* Beside an encoder: the fields as it takes them. */
  CHECK_OK(vu_check_begin_insert(checker, TEXT("PAGE.SAMPLE"), &error));
  /* The fields are given in the order the problems are expected in, one problem each. */
  CHECK_OK(vu_check_add_field_value(checker, TEXT("9999"), (const unsigned char*)"x", 1, &error));
  CHECK_OK(
      vu_check_add_field_value(checker, TEXT("BID"), (const unsigned char*)"101.25", 6, &error));
  CHECK_OK(
      vu_check_add_field_partial_update(checker, TEXT("STATUS_TEXT"), &status_piece, 1, &error));
  CHECK_OK(vu_check_add_field_partial_update(checker, TEXT("ROW64_6"), &row_piece, 1, &error));
  CHECK(vu_check_problem_count(checker) == 4);
  /* Problems are indexed from 0 but fields are numbered from 1 within the message. The field is
     not in the dictionary, so its name is empty and its FID is 0. */
  CHECK(problem_at_is(checker, 0, 1, "9999", 0, "", VU_CHECK_NOT_IN_DICTIONARY, 0,
                      "not in the dictionary", ""));
  /* A decimal price is refused because prices are written with fractions here, as in "101 1/4".
     The text says what is wrong, and the explanation repeats the validator's own reason. */
  CHECK(problem_at_is(checker, 1, 2, "BID", 22, "BID", VU_CHECK_INVALID_VALUE, 408,
                      "the value [101.25] is invalid for PRICE",
                      "[101.25] is an invalid price - not a valid number."));
  CHECK(problem_at_is(checker, 2, 3, "STATUS_TEXT", 42, "STATUS_TEXT", VU_CHECK_NOT_PARTIAL, 0,
                      "a partial update, but STATUS_TEXT is not in appendix_p", ""));
  CHECK(problem_at_is(checker, 3, 4, "ROW64_6", 220, "ROW64_6", VU_CHECK_TOO_LONG, 0,
                      "the piece at position 60 with 6 bytes runs past the field's length 64", ""));
  CHECK_OK(vu_check_get_problem(checker, 1, &problem, &error));
  CHECK(strcmp(problem.kind_name, "invalid_value") == 0);
  /* Four problems have the indexes 0 to 3, so 4 is refused. */
  CHECK(vu_check_get_problem(checker, 4, &problem, &error) == VU_ERROR_ARGUMENT);

  /* The same fields encoded, then checked from the message's bytes. */
  CHECK_OK(vu_parser_create(0x9B, 0x1B, '[', '`', 'b', &parser, &error));
  CHECK_OK(vu_encoder_create(parser, &encoder, &error));
  CHECK_OK(vu_encoder_begin_insert(encoder, TEXT("PAGE.SAMPLE"), &error));
  CHECK_OK(vu_encoder_add_field_value(encoder, TEXT("9999"), (const unsigned char*)"x", 1, &error));
  CHECK_OK(
      vu_encoder_add_field_value(encoder, TEXT("BID"), (const unsigned char*)"101.25", 6, &error));
  CHECK_OK(
      vu_encoder_add_field_partial_update(encoder, TEXT("STATUS_TEXT"), &status_piece, 1, &error));
  CHECK_OK(vu_encoder_add_field_partial_update(encoder, TEXT("ROW64_6"), &row_piece, 1, &error));
  CHECK_OK(vu_encoder_end_insert(encoder, &error));
  /* The bytes stay with the encoder, which must not be destroyed or used for another message while
     they are still needed. */
  message = vu_encoder_get_data(encoder, &length);
  CHECK_OK(vu_check_insert(checker, parser, message, length, &decoded, &error));
  /* Still four and not eight: checking a message starts with an empty list of problems. */
  CHECK(decoded == 1 && vu_check_problem_count(checker) == 4);
  CHECK(problem_at_is(checker, 3, 4, "ROW64_6", 220, "ROW64_6", VU_CHECK_TOO_LONG, 0,
                      "the piece at position 60 with 6 bytes runs past the field's length 64", ""));
  /* Bytes that do not decode end with a decode error, here of a message
   * cut short too. */
  CHECK_OK(
      vu_check_insert(checker, parser, (const unsigned char*)"\x1dH\x1e\x1e", 4, &decoded, &error));
  /* One problem for the error itself and one because the bytes end without an FS. */
  CHECK(decoded == 0 && vu_check_problem_count(checker) == 2);
  /* Bytes count from 0: GS is 0, H is 1, the first RS is 2, and the RS in the wrong place is 3. */
  CHECK(problem_at_is(checker, 0, 1, "", 0, "", VU_CHECK_DECODE_ERROR, 0,
                      "decode error in the identifier at byte 3", "RS in the identifier"));
  /* Field 0 marks a problem of the message as a whole. */
  CHECK(problem_at_is(checker, 1, 0, "", 0, "", VU_CHECK_TRUNCATED, 0,
                      "truncated: the input ends before the message's FS", ""));

  /* A decoder's events handed on, a page row with what the sanitizer makes
   * of it. */
  CHECK_OK(vu_check_begin_insert(checker, TEXT("PAGE.SAMPLE"), &error));
  /* An identifier opens a field, and the calls that follow add its value or pieces, in the order
     in which a decoder reports them. */
  CHECK_OK(vu_check_field_id(checker, TEXT("ROW64_3"), &error));
  CHECK_OK(vu_check_field_value(checker, (const unsigned char*)"ab", 2, &error));
  CHECK_OK(vu_check_field_id(checker, TEXT("ROW64_4"), &error));
  CHECK_OK(vu_check_field_piece(checker, 3, (const unsigned char*)"OK", 2, &error));
  CHECK_OK(vu_check_field_id(checker, TEXT("STATUS_TEXT"), &error));
  CHECK_OK(vu_check_field_empty_partial_update(checker, &error));
  /* ROW64_4 with its piece passes without a problem, so the two come from the first and the third
     field. */
  CHECK(vu_check_problem_count(checker) == 2);
  /* The value itself is acceptable; the problem is that the row would be changed on its way, and
     the explanation shows it before and after. */
  CHECK(problem_at_is(checker, 0, 1, "ROW64_3", 217, "ROW64_3", VU_CHECK_SANITIZER, 0,
                      "the sanitizer would change the value",
                      "lower-case letters become upper case: [ab] becomes [AB]"));
  CHECK(problem_at_is(checker, 1, 3, "STATUS_TEXT", 42, "STATUS_TEXT", VU_CHECK_NOT_PARTIAL, 0,
                      "a partial update, but STATUS_TEXT is not in appendix_p", ""));

  /* The calls without a checker are refused with a status, while the count further down, which has
     no status to give, answers 0. */
  CHECK(vu_check_field_id(NULL, TEXT("BID"), &error) == VU_ERROR_ARGUMENT);
  CHECK(vu_check_insert(checker, NULL, message, length, &decoded, &error) == VU_ERROR_ARGUMENT);
  CHECK(vu_check_problem_count(NULL) == 0);
  vu_encoder_destroy(encoder);
  vu_parser_destroy(parser);
}

/* Bytes of hexadecimal text into `bytes`; returns their number. */
static size_t from_hex(const char* hex, unsigned char* bytes) {
  /* The result is the number of bytes written; the caller provides an array that is large enough. */
  size_t count = 0;
  unsigned value = 0;
  /* Takes two digits at a time and stops at the end of the text, so a single digit left over would
     be ignored. */
  for (; hex[0] && hex[1]; hex += 2) {
    /* The width of 2 keeps sscanf from reading on into the digits of the next bytes. */
    sscanf(hex, "%2x", &value);
    bytes[count++] = (unsigned char)value;
  }
  return count;
}

typedef struct handed_problems {
  /* Problems handed to the callback over all checks, since nothing sets it back. It must stand
     still once the callback has been removed. */
  size_t count;
  int last_kind;
  /* The places of the first and the latest problem, which together show that the callback went
     through the message from one end to the other. */
  size_t first_offset, last_offset;
} handed_problems;

/* Keeps just numbers from the problem and no pointer to its texts, so nothing here depends on how
   long those live. */
static void hand_problem(void* context, const vu_check_problem* problem, size_t offset) {
  handed_problems* handed = (handed_problems*)context;
  /* The old value of the counter is compared, so the offset is taken from the very first problem
     and the counter is raised in the same step. */
  if (handed->count++ == 0) handed->first_offset = offset;
  handed->last_kind = problem->kind;
  handed->last_offset = offset;
}

/* Each problem of a message's bytes at its byte, as velline check tells it. */
static void test_check_places(const char* directory) {
  /* One message per kind of problem, each with exactly one problem. Field 0 stands for the message
     as a whole, and an FID of 0 for no known field. */
  static const struct {
    const char* hex;
    int decoded;
    uint32_t field;
    const char* id;
    int32_t fid;
    int kind;
    const char* text;
    const char* explanation;
    /* Counted from the first byte of the message, from 0. Where the text itself names a byte, as
       with 25 and 14, the two numbers must agree. */
    size_t offset;
  } cases[] = {
      {"1d51554f54452e411e32321f3120312f341e34321f48414c541d51554f54452e421e33301f323530301c", 1, 0,
       "", 0, VU_CHECK_MESSAGE_START,
       "a message start (GS) at byte 25 where a field was expected: the message before it may "
       "have lost its FS",
       "", 25},
      {"1d51554f54452e411e32321f31303120312f341e32351f3130", 1, 0, "", 0, VU_CHECK_TRUNCATED,
       "truncated: the input ends before the message's FS", "", 0},
      {"1d511e32321f4c4541441b5b3560581c", 1, 1, "22", 22, VU_CHECK_UNDECODABLE_PARTIAL,
       "a partial update with data before its first position: the decoder drops the field", "", 6},
      {"1d51554f54452e581e32321f311e1e32351f321c", 0, 2, "", 0, VU_CHECK_DECODE_ERROR,
       "decode error in the identifier at byte 14", "RS in the identifier", 14},
  };
  unsigned char bytes[64];
  unsigned char* many = NULL;
  vu_checker* checker = NULL;
  vu_parser* parser = NULL;
  vu_check_problem problem;
  /* The kind starts at -1, so that a value read back later must have come from the callback. */
  handed_problems handed = {0, -1, 0, 0};
  size_t i, length, offset = 0, checked = 0, consumed = 0;
  int decoded = -1;
  vu_error error;

  CHECK_OK(vu_setup(directory, strlen(directory), &error));
  CHECK_OK(vu_checker_create(&checker, &error));
  CHECK_OK(vu_parser_create(0x9B, 0x1B, '[', '`', 'b', &parser, &error));
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    length = from_hex(cases[i].hex, bytes);
    CHECK_OK(vu_check_insert(checker, parser, bytes, length, &decoded, &error));
    /* The number kept and the number found are two counters. They agree as long as few problems
       are found; the case with 1005 below sets them apart. */
    CHECK(decoded == cases[i].decoded && vu_check_problem_count(checker) == 1 &&
          vu_check_problems_found(checker) == 1);
    /* The one field in the table that the dictionary holds is 22, so BID is the name wherever an
       FID is given. */
    CHECK(problem_at_is(checker, 0, cases[i].field, cases[i].id, cases[i].fid,
                        cases[i].fid ? "BID" : "", cases[i].kind, 0, cases[i].text,
                        cases[i].explanation));
    CHECK_OK(vu_check_problem_offset(checker, 0, &offset, &error));
    CHECK(offset == cases[i].offset);
  }
  /* In a stream, places count from its start. */
  memcpy(bytes,
         "\x1dQ\x1e"
         "22\x1f"
         "1\x1c",
         8);
  /* The first message is 8 bytes long and has no problem; the first case is appended to it, to
     form a stream of two. */
  length = 8 + from_hex(cases[0].hex, bytes + 8);
  CHECK_OK(vu_check_inserts(checker, parser, bytes, length, 1, &checked, &consumed, &error));
  /* Both messages were checked, and the single problem belongs to the second. */
  CHECK(checked == 2 && vu_check_problem_count(checker) == 1);
  CHECK_OK(vu_check_get_problem(checker, 0, &problem, &error));
  CHECK(problem.kind == VU_CHECK_MESSAGE_START && strcmp(problem.kind_name, "message_start") == 0);
  CHECK_OK(vu_check_problem_offset(checker, 0, &offset, &error));
  /* The second message starts at 8 and its problem stands at its byte 25, so the place in the
     stream is 33. */
  CHECK(offset == 8 + 25);
  CHECK(vu_check_problem_offset(checker, 1, &offset, &error) == VU_ERROR_ARGUMENT);
  /* A message at a base of a larger input: its places and texts count from
   * that input's start. */
  length = from_hex(cases[3].hex, bytes);
  /* The base of 1000 is added to the place and also to the number in the text: byte 14 becomes
     1014. */
  CHECK_OK(vu_check_insert_at(checker, parser, bytes, length, 1000, &decoded, &error));
  CHECK(decoded == 0 &&
        problem_at_is(checker, 0, 2, "", 0, "", VU_CHECK_DECODE_ERROR, 0,
                      "decode error in the identifier at byte 1014", "RS in the identifier"));
  CHECK_OK(vu_check_problem_offset(checker, 0, &offset, &error));
  CHECK(offset == 1014);
  /* Fields given by calls have no place. */
  CHECK_OK(vu_check_add_field_value(checker, TEXT("9999"), (const unsigned char*)"x", 1, &error));
  /* The field was added without a new begin, so its problem follows the decode error and has index
     1. */
  CHECK_OK(vu_check_problem_offset(checker, 1, &offset, &error));
  CHECK(offset == VU_NO_OFFSET);

  /* Many problems: the first kept and the rest counted, or all handed on. */
  many = (unsigned char*)malloc(2 + 7 * 1005 + 1);
  CHECK(many != NULL);
  if (many) {
    /* Builds one message of 1005 fields that the dictionary does not hold: GS and a header byte,
       then 7 bytes per field (RS, four digits, US and one byte of value), and FS. */
    memcpy(many, "\x1dQ", 2);
    for (i = 0; i < 1005; ++i)
      memcpy(many + 2 + 7 * i,
             "\x1e"
             "9999\x1fx",
             7);
    /* The fields fill bytes 2 to 7036, so the FS goes to 7037 and the message is 7038 bytes long. */
    many[2 + 7 * 1005] = 0x1C;
    length = 2 + 7 * 1005 + 1;
    CHECK_OK(vu_check_insert(checker, parser, many, length, &decoded, &error));
    /* The list stops growing at its limit while the other counter goes on to 1005, so a caller can
       tell that problems were left out. */
    CHECK(vu_check_problem_count(checker) == VU_CHECK_MOST_KEPT_PROBLEMS &&
          vu_check_problems_found(checker) == 1005);
    /* From here on problems go to the callback and are not kept, which is why the count is 0 after
       the next check while the number found is the same. */
    CHECK_OK(vu_checker_set_problem_callback(checker, hand_problem, &handed, &error));
    CHECK_OK(vu_check_insert(checker, parser, many, length, &decoded, &error));
    CHECK(vu_check_problem_count(checker) == 0 && vu_check_problems_found(checker) == 1005);
    /* The first field starts at byte 2 and its value stands at 8, which is the place reported.
       Each further field is 7 bytes on, so the last is at 8 + 7 * 1004 = 7036, right before the
       FS. */
    CHECK(handed.count == 1005 && handed.last_kind == VU_CHECK_NOT_IN_DICTIONARY &&
          handed.first_offset == 8 && handed.last_offset == 8 + 7 * 1004);
    /* Removing the callback brings back the list. The callback's own counter then has to stay at
       1005. */
    CHECK_OK(vu_checker_set_problem_callback(checker, NULL, NULL, &error));
    CHECK_OK(vu_check_insert(checker, parser, many, length, &decoded, &error));
    CHECK(handed.count == 1005 && vu_check_problem_count(checker) == VU_CHECK_MOST_KEPT_PROBLEMS);
    free(many);
  }
  CHECK(vu_checker_set_problem_callback(NULL, hand_problem, NULL, &error) == VU_ERROR_ARGUMENT);
  CHECK(vu_check_problems_found(NULL) == 0);
  vu_parser_destroy(parser);
  vu_checker_destroy(checker);
}

static void test_printable(void) {
  static const unsigned char bytes[] = {'B', '\\', 'A', 0x01, 0xFF};
  char text[32];
  size_t length = 0;
  vu_error error;
  CHECK_OK(vu_printable(bytes, sizeof bytes, text, sizeof text, &length, &error));
  /* B and A stay as they are, 1 each; the backslash is doubled, 2; the bytes 0x01 and 0xFF take 4
     each: 12 in all. Doubling the backslash keeps a real one apart from the start of an escape. */
  CHECK(length == 12 && strcmp(text, "B\\\\A\\x01\\xFF") == 0);
  /* The capacity of 4 leaves room for B and the doubled backslash before the terminator. The full
     length is given all the same. */
  CHECK(vu_printable(bytes, sizeof bytes, text, 4, &length, &error) == VU_ERROR_BUFFER &&
        length == 12 && strcmp(text, "B\\\\") == 0);
  CHECK(vu_printable(NULL, 1, text, sizeof text, &length, &error) == VU_ERROR_ARGUMENT);
}

/* The sink is in place while both tests run, so one check after them covers all the rejections
   they cause. */
static void test_checking(const char* directory) {
  vu_checker* checker = NULL;
  log_record record;
  vu_error error;

  CHECK_OK(vu_setup(directory, strlen(directory), &error));
  CHECK_OK(vu_checker_create(&checker, &error));
  /* Checking logs nothing: neither rejections nor the sanitizer's warnings. */
  memset(&record, 0, sizeof record);
  CHECK_OK(vu_set_log_sink(record_line, &record, &error));
  test_explained_validation();
  test_checker(checker);
  CHECK(record.count == 0);
  /* Asked for, the sanitizer's warning names the insert's header. */
  vu_checker_set_sanitizer_warnings(checker, 1);
  CHECK_OK(vu_check_begin_insert(checker, TEXT("PAGE.LOUD"), &error));
  CHECK_OK(
      vu_check_add_field_value(checker, TEXT("ROW64_3"), (const unsigned char*)"a", 1, &error));
  /* The space after the name makes sure that the whole header was used and not something that
     merely starts like it. */
  CHECK(record.count == 1 && strstr(record.lines[0], "Insert to page PAGE.LOUD ") != NULL);
  /* record is local to this function, so the sink is removed before the return. */
  CHECK_OK(vu_set_log_sink(NULL, NULL, &error));
  vu_checker_destroy(checker);
  vu_checker_destroy(NULL);
}

static void test_errors(void) {
  /* The loaded library names the version of the headers it was built with. */
  CHECK(strcmp(vu_version(), VELLINEUTILS_VERSION_STRING) == 0);
  CHECK(vu_version_number() == VELLINEUTILS_VERSION_NUMBER);
  /* Each part gets three decimal places: version 1.2.3 would be 1002003. Numbers then compare in
     the order of the versions as long as minor and patch stay below 1000. */
  CHECK(VELLINEUTILS_VERSION_NUMBER == VELLINEUTILS_VERSION_MAJOR * 1000000 +
                                           VELLINEUTILS_VERSION_MINOR * 1000 +
                                           VELLINEUTILS_VERSION_PATCH);
  const vu_dictionary* dictionary = NULL;
  vu_parser* parser = NULL;
  char buffer[4];
  size_t length = 0;
  int flag = -1;
  vu_error error;

  /* A dictionary line without a number: a conversion error with its text,
   * and no dictionary. */
  write_file("c_interface_test_appendix_a",
             "GOOD \"GOOD\" 1 NULL INTEGER 5\nBAD \"BAD\" x NULL INTEGER 5\n");
  /* The broken file was written to the working directory, so that is the directory to set. */
  CHECK_OK(vu_setup(TEXT("."), &error));
  CHECK_OK(vu_dictionary_use_custom_file_name(TEXT("c_interface_test_appendix_a"), &error));
  CHECK(vu_dictionary_instance(&dictionary, &error) == VU_ERROR_CONVERSION);
  /* Here the pointer stays null, whereas a missing file gives an error together with an empty
     dictionary. */
  CHECK(error.status == VU_ERROR_CONVERSION && error.message[0] != '\0' && dictionary == NULL);
  /* Once the file is mended, the next call reads it. */
  write_file("c_interface_test_appendix_a", "GOOD \"GOOD\" 1 NULL INTEGER 5\n");
  /* No destroy call is needed in between, since the failed attempt left no instance behind. */
  CHECK_OK(vu_dictionary_instance(&dictionary, &error));
  remove("c_interface_test_appendix_a");

  /* The default sink's level takes the three levels and nothing else. */
  CHECK(vu_set_default_log_level(VU_LOG_DEBUG + 1, &error) == VU_ERROR_ARGUMENT);
  CHECK(error.status == VU_ERROR_ARGUMENT && strstr(error.message, "VU_LOG_DEBUG") != NULL);
  /* The error argument may be null; the status alone then carries the refusal. */
  CHECK(vu_set_default_log_level(-1, NULL) == VU_ERROR_ARGUMENT);
  CHECK_OK(vu_set_default_log_level(VU_LOG_DEBUG, &error));
  CHECK_OK(vu_set_default_log_level(VU_LOG_WARNING, &error));

  /* A text result that does not fit: cut, terminated, and its full length. */
  CHECK(vu_dictionary_lookup_dde_name_by_fid(dictionary, 1, buffer, sizeof buffer, &length,
                                             &error) == VU_ERROR_BUFFER);
  /* GOOD needs 5 bytes with its terminator and the buffer has 4, so GOO is stored, while length
     gives the full 4. */
  CHECK(length == 4 && strcmp(buffer, "GOO") == 0 && error.status == VU_ERROR_BUFFER);
  /* A null buffer of size 0 is a way to ask for the length beforehand. */
  CHECK(vu_dictionary_lookup_dde_name_by_fid(dictionary, 1, NULL, 0, &length, NULL) ==
        VU_ERROR_BUFFER);
  CHECK(length == 4);

  /* Null pointers are refused with a message, also without an error to fill. */
  CHECK(vu_dictionary_lookup_fid(dictionary, NULL, 3, 0, NULL, &error) == VU_ERROR_ARGUMENT);
  CHECK(error.status == VU_ERROR_ARGUMENT && error.message[0] != '\0');
  CHECK(vu_dictionary_lookup_type_by_fid(NULL, 1, &flag, NULL) == VU_ERROR_ARGUMENT);
  CHECK(vu_is_valid_date(NULL, 5, &flag, &error) == VU_ERROR_ARGUMENT);
  CHECK(vu_decoder_create(NULL, NULL, NULL, &error) == VU_ERROR_ARGUMENT);
  CHECK_OK(vu_parser_create(0x9B, 0x1B, '[', '`', 'b', &parser, NULL));
  /* On a platform with a 32-bit size_t the sum below would wrap to 0 and be an ordinary empty
     input, so the check is made only where the type is wider. */
  if (sizeof(size_t) > 4) {
    /* A length beyond the feed's 32 bits is refused before any byte is read. */
    CHECK(vu_parser_is_partial_update(parser, (const unsigned char*)"x", (size_t)UINT32_MAX + 1, 0,
                                      &flag, &error) == VU_ERROR_ARGUMENT);
  }
  vu_parser_destroy(parser);
  vu_dictionary_destroy_instance();
}

/* ---- Reading errors ---- */

/* The market data directory "." as the library stores it. */
#if defined(_WIN32)
#define HERE ".\\"
#else
/* A string literal, so that the preprocessor's joining of neighbouring literals can put it in
   front of a file name. */
#define HERE "./"
#endif

/* For messages whose end depends on the system, such as the reason why a file could not be opened. */
static int starts_with(const char* text, const char* prefix) {
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

/* A file of `head`, then a line of 10 MB without a line feed. */
static void write_with_long_line(const char* name, const char* head) {
  /* 10485760 bytes, ten times the 1048576 that a line may have. */
  const size_t size = (size_t)10 << 20;
  char* text = (char*)malloc(strlen(head) + size + 1);
  CHECK(text != NULL);
  if (!text) return;
  strcpy(text, head);
  memset(text + strlen(head), 'x', size);
  /* The memset has overwritten the terminator that strcpy left, and write_file relies on one to
     find the end. */
  text[strlen(head) + size] = '\0';
  write_file(name, text);
  free(text);
}

/* Checks the account of the last reading of one file: how it ended, the line it points at (0 for
   none), how many lines were left out, and the path it went for. */
static void expect_reading(int file, int outcome, uint64_t line, uint64_t left_out,
                           const char* path) {
  vu_reading reading;
  char buffer[256];
  size_t length = 0;
  vu_error error;
  CHECK_OK(vu_last_reading(file, &reading, buffer, sizeof buffer, &length, &error));
  CHECK(reading.outcome == outcome && reading.line == line && reading.lines_left_out == left_out);
  CHECK(strcmp(buffer, path) == 0);
}

/* A wrong market data directory is refused: without it the dictionary says
 * so, where it used to be an empty dictionary that judged "31 FEB 2024" on
 * TRADE_DATE valid. */
static void test_reading_without_the_directory(const char* directory) {
  const vu_dictionary* dictionary = NULL;
  vu_checker* checker = NULL;
  vu_error error;
  int type = -1;
  int valid = -1;
  int code = -1;

  /* A refused directory is reported at once by the setup call, before any file is looked for. */
  CHECK(vu_setup(TEXT("./no_such_directory"), &error) == VU_ERROR_FILE);
  CHECK(strcmp(error.message, "the market data directory ./no_such_directory does not exist") == 0);
  /* An ordinary file of that name exists, which calls for a different message than a path that is
     not there. */
  write_file("c_interface_test_plain_file", "x");
  CHECK(vu_setup(TEXT("c_interface_test_plain_file"), &error) == VU_ERROR_FILE);
  CHECK(strcmp(error.message,
               "the market data directory c_interface_test_plain_file is not a directory") == 0);
  remove("c_interface_test_plain_file");
  CHECK(vu_dictionary_instance(&dictionary, &error) == VU_ERROR_FILE);
  CHECK(strcmp(error.message, "No directory specified to read appendix_a from.") == 0);
  /* The error comes with a dictionary that is empty but can be asked, as the lookup further down
     does. */
  CHECK(dictionary != NULL);
  /* Without a directory there is no path to build, so just the bare file name is reported. */
  expect_reading(VU_FILE_DICTIONARY, VU_READING_NO_DIRECTORY, 0, 0, "appendix_a");
  CHECK_OK(vu_dictionary_lookup_type_by_name(dictionary, TEXT("TRADE_DATE"), &type, &error));
  CHECK(type == VU_TYPE_UNDEFINED);
  /* A checker needs a dictionary that has been read, so it is refused and its pointer stays null. */
  CHECK(vu_checker_create(&checker, &error) == VU_ERROR_FILE && checker == NULL);
  /* The empty dictionary has to go first, or the next request would return it instead of reading
     the right directory. */
  vu_dictionary_destroy_instance();

  /* The directory, once set right, serves; the refused one was not kept. */
  CHECK_OK(vu_setup(directory, strlen(directory), &error));
  CHECK_OK(vu_dictionary_instance(&dictionary, &error));
  CHECK_OK(vu_dictionary_lookup_type_by_name(dictionary, TEXT("TRADE_DATE"), &type, &error));
  CHECK(type == VU_TYPE_DATE);
  /* With the type taken from the dictionary the impossible date is refused; with UNDEFINED, as the
     empty dictionary gave it, there would have been nothing to check it against. */
  CHECK_OK(vu_is_valid_value(TEXT("31 FEB 2024"), type, &valid, &code, &error));
  CHECK(valid == 0 && code == 402);
  CHECK_OK(vu_checker_create(&checker, &error));
  vu_checker_destroy(checker);
  vu_dictionary_destroy_instance();
  vu_partial_list_destroy_instance();
}

/* Each file that cannot be read, and each line, is an error that names the
 * path (and the line); a line too long costs that line only. */
static void test_reading_errors(void) {
  const vu_dictionary* dictionary = NULL;
  vu_partial_list* list = NULL;
  vu_error error;
  int flag = -1;
  int read = -1;

  CHECK_OK(vu_setup(TEXT("."), &error));
  /* Sets a name that no file has; the instance requested next is the first one made under it. */
  CHECK_OK(vu_dictionary_use_custom_file_name(TEXT("c_interface_test_no_such_a"), &error));
  CHECK(vu_dictionary_instance(&dictionary, &error) == VU_ERROR_FILE && dictionary != NULL);
  CHECK(starts_with(error.message, "Failed to open c_interface_test_no_such_a file, which "));
  /* The full path stands in the message with the system's reason behind it, and the reason's
     wording is not compared. */
  CHECK(strstr(error.message, "(" HERE "c_interface_test_no_such_a: ") != NULL);
  expect_reading(VU_FILE_DICTIONARY, VU_READING_MISSING, 0, 0, HERE "c_interface_test_no_such_a");
  /* Every call tells it while that dictionary lives. */
  CHECK(vu_dictionary_instance(&dictionary, &error) == VU_ERROR_FILE);
  /* The file name set below takes effect only with a new instance, so the old one is destroyed
     before. */
  vu_dictionary_destroy_instance();

  write_with_long_line("c_interface_test_long_a", "GOOD \"GOOD\" 1 NULL INTEGER 5\n");
  CHECK_OK(vu_dictionary_use_custom_file_name(TEXT("c_interface_test_long_a"), &error));
  CHECK(vu_dictionary_instance(&dictionary, &error) == VU_ERROR_FILE);
  /* The overlong line is the second, and the message gives its number behind the path. */
  CHECK(strcmp(error.message, HERE "c_interface_test_long_a:2: the line is longer than 1048576 "
                                   "bytes and is left out") == 0);
  /* The line before the overlong one was kept, so the dictionary is usable even though the status
     is an error. */
  CHECK_OK(vu_dictionary_field_exists_by_name(dictionary, TEXT("GOOD"), &flag, &error));
  CHECK(flag == 1);
  expect_reading(VU_FILE_DICTIONARY, VU_READING_READ, 2, 1, HERE "c_interface_test_long_a");
  vu_dictionary_destroy_instance();
  remove("c_interface_test_long_a");

  write_file("c_interface_test_bad_a",
             "GOOD \"GOOD\" 1 NULL INTEGER 5\n\nBAD \"BAD\" x NULL "
             "INTEGER 5\n");
  CHECK_OK(vu_dictionary_use_custom_file_name(TEXT("c_interface_test_bad_a"), &error));
  /* The pointer still held the destroyed instance, so it is cleared for the check that nothing is
     stored on a conversion error. */
  dictionary = NULL;
  CHECK(vu_dictionary_instance(&dictionary, &error) == VU_ERROR_CONVERSION && dictionary == NULL);
  CHECK(strcmp(error.message, HERE "c_interface_test_bad_a:3: a field definition needs a number as "
                                   "its FID and its length, here \"x\" and \"5\"") == 0);
  /* No line counts as left out here: the bad definition ended the reading instead of being
     skipped. */
  expect_reading(VU_FILE_DICTIONARY, VU_READING_LINE_ERROR, 3, 0, HERE "c_interface_test_bad_a");
  remove("c_interface_test_bad_a");

  write_with_long_line("c_interface_test_long_p", "ALPHA\n");
  CHECK_OK(vu_partial_list_use_custom_file_name(TEXT("c_interface_test_long_p"), &error));
  /* The partial list follows the same rule as the dictionary: an error for the overlong line, and
     a list with the rest. */
  CHECK(vu_partial_list_instance(&list, &error) == VU_ERROR_FILE && list != NULL);
  CHECK(starts_with(error.message, HERE "c_interface_test_long_p:2: the line is longer than "));
  CHECK_OK(vu_partial_list_is_partial(list, TEXT("ALPHA"), &flag, &error));
  CHECK(flag == 1);
  /* A re-reading of the mended file is complete, and the next call says so. */
  write_file("c_interface_test_long_p", "ALPHA\n");
  CHECK_OK(vu_partial_list_parse_file(list, &read, &error));
  CHECK(read == 1);
  /* After a complete reading the line is 0 and nothing is left out, so the earlier fault is not
     remembered. */
  expect_reading(VU_FILE_PARTIAL_LIST, VU_READING_READ, 0, 0, HERE "c_interface_test_long_p");
  /* Returns the same living list, now with VU_OK: its status follows the latest reading and not
     the one that created it. */
  CHECK_OK(vu_partial_list_instance(&list, &error));
  vu_partial_list_destroy_instance();
  remove("c_interface_test_long_p");
}

/* ---- Decoding and validating in bulk ---- */

static int range_is(const vu_decode_records* result, uint32_t start, uint32_t end,
                    const char* expected) {
  /* Ranges are offsets into one shared text, with the end exclusive. Both bounds are tested before
     the text is touched. */
  return end >= start && end <= result->text_length &&
         text_is((const char*)result->text + start, end - start, expected);
}

/* The expected offsets follow from the lengths in the stream: 2 bytes of prefix and 43 of the
   sample make 45, the faulty message has 11, and the unfinished one 9, 65 bytes in all. A change
   to the stream shifts the numbers below. */
static void test_bulk(const char* directory) {
  /* The sample insert behind a prefix, a message with a decode error, and
   * the start of one whose FS has not arrived. */
  static const char stream[] =
      "ab"
      "\x1dHDR\x1e"
      "25\x1f"
      "A\x1b[5b\x1e"
      "ROW64_3\x1f"
      "\x1b[5`xy\x1b[12`z\x1e"
      "40\x1f\x1b[3`\x1c"
      "\x1dQ\x1f"
      "B\x1e"
      "1\x1fx\x1e\x1e\x1c"
      "\x1dLAST\x1e"
      "2\x1fz";
  /* No callbacks at all: the records are the only way the results can arrive here. */
  static const vu_decoder_callbacks none = {NULL, NULL, NULL, NULL, NULL};
  /* Three values without separators: "101 3/4", "12.5" and "12". Their lengths 7, 4 and 2 are what
     cuts them apart, and the types run parallel to them. */
  static const char values[] = "101 3/412.512";
  static const uint32_t lengths[] = {7, 4, 2};
  static const int32_t types[] = {VU_TYPE_PRICE, VU_TYPE_INTEGER, VU_TYPE_INTEGER};
  vu_parser* parser = sample_parser();
  vu_decoder* decoder = NULL;
  vu_decode_records result;
  const vu_decoded_message* message;
  const vu_decoded_field* field;
  vu_error error;
  size_t index = 0;
  int code = -1;

  CHECK_OK(vu_decoder_create(&none, NULL, &decoder, &error));
  /* The two numbers after the length say that the input has not ended and that the number of
     messages is not limited. */
  CHECK_OK(vu_decoder_decode_records(decoder, parser, (const unsigned char*)stream,
                                     sizeof stream - 1, 0, 0, &result, &error));
  CHECK(result.message_count == 2 && result.field_count == 4 && result.piece_count == 2);
  /* The last 9 bytes are the start of a message whose FS is still to come, so they are not
     consumed and the caller hands them over again later. */
  CHECK(result.consumed == sizeof stream - 1 - 9);
  message = &result.messages[0];
  /* The message's offset is 0 and not 2, because the prefix before its GS is counted as part of
     it. Its fields are those from 0 up to, but not including, 3. */
  CHECK(message->flags == (VU_MESSAGE_DECODED | VU_MESSAGE_COMPLETE) && message->offset == 0 &&
        message->first_field == 0 && message->end_field == 3 &&
        message->error_section == VU_SECTION_NONE &&
        range_is(&result, message->header_start, message->header_end, "HDR"));
  field = &result.fields[0];
  /* The ranges point at the decoded text, where the run is already expanded to five letters. */
  CHECK(field->kind == VU_FIELD_VALUE && range_is(&result, field->id_start, field->id_end, "25") &&
        range_is(&result, field->value_start, field->value_end, "AAAAA"));
  field = &result.fields[1];
  CHECK(field->kind == VU_FIELD_PIECES && field->first_piece == 0 && field->end_piece == 2 &&
        result.pieces[1].position == 12 &&
        range_is(&result, result.pieces[1].start, result.pieces[1].end, "z"));
  CHECK(result.fields[2].kind == VU_FIELD_EMPTY_PARTIAL_UPDATE);
  message = &result.messages[1];
  /* Complete, since its FS is there, but not decoded. The error is its byte 9, the second of two
     RS in a row, and the US inside the header does not appear in the header's text, which is QB. */
  CHECK(message->flags == VU_MESSAGE_COMPLETE && message->offset == result.messages[0].length &&
        message->length == 11 && message->error_section == VU_SECTION_IDENTIFIER &&
        message->error_offset == 9 &&
        range_is(&result, message->reason_start, message->reason_end, "RS in the identifier") &&
        range_is(&result, message->header_start, message->header_end, "QB"));
  /* The texts of all messages joined for use in bulk: headers and identifiers by US, values by RS.
     Four fields give three RS, and the two partial updates in the middle contribute empty values. */
  CHECK(text_is((const char*)result.headers, result.headers_length, "HDR\x1fQB") &&
        text_is((const char*)result.ids, result.ids_length,
                "25\x1fROW64_3\x1f"
                "40\x1f"
                "1") &&
        result.values_joined == 1 &&
        text_is((const char*)result.values, result.values_length,
                "AAAAA\x1e\x1e\x1e"
                "x"));
  {
    /* Each field's identifier and raw value where they stand in the data. */
    vu_decode_places places;
    const vu_field_place* place;
    CHECK_OK(vu_decoder_get_places(decoder, &places, &error));
    CHECK(places.message_count == 2 && places.field_count == 4);
    /* Places count in the data as it was passed in, so the GS is at 2, behind the prefix. A
       message without a second GS inside it says so with VU_NO_PLACE. */
    CHECK(places.messages[0].gs_offset == 2 && places.messages[0].header_offset == 3 &&
          places.messages[0].header_length == 3 &&
          places.messages[0].inner_gs_offset == VU_NO_PLACE);
    place = &places.fields[1];
    /* The identifier fills 16 to 22, the US is at 23, and the value starts at 24. Its 12 bytes are
       the raw ones, with the positions still in them. */
    CHECK(place->id_offset == 16 && place->id_length == 7 && place->value_offset == 24 &&
          place->value_length == 12);
    place = &places.fields[2];
    CHECK(place->id_offset == 37 && place->value_offset == 40 && place->value_length == 4);
    /* The second message starts at 45, and its field's identifier comes after five bytes: GS, Q,
       US, B and RS. */
    CHECK(places.fields[3].id_offset == 45 + 5 && places.fields[3].value_length == 1);
    CHECK(vu_decoder_get_places(NULL, &places, &error) == VU_ERROR_ARGUMENT);
  }

  /* The rest, once the input has ended: a message that is not complete. */
  CHECK_OK(vu_decoder_decode_records(decoder, parser,
                                     (const unsigned char*)stream + result.consumed,
                                     sizeof stream - 1 - result.consumed, 1, 0, &result, &error));
  /* With the input declared as ended, the unfinished message is taken as it is: decoded but not
     complete. Its field has no closing separator and is reported without a value. */
  CHECK(result.message_count == 1 && result.consumed == 9 &&
        result.messages[0].flags == VU_MESSAGE_DECODED &&
        result.fields[0].kind == VU_FIELD_NO_VALUE);
  /* At most one message; bytes without a GS are consumed only at the end. */
  CHECK_OK(vu_decoder_decode_records(decoder, parser, (const unsigned char*)stream,
                                     sizeof stream - 1, 0, 1, &result, &error));
  /* The second message is left for the next call, so consumption stops after the 45 bytes of the
     first. */
  CHECK(result.message_count == 1 && result.consumed == result.messages[0].length);
  CHECK_OK(vu_decoder_decode_records(decoder, parser, (const unsigned char*)"xyz", 3, 0, 0, &result,
                                     &error));
  /* While more input may come, bytes without a GS stay with the caller. */
  CHECK(result.message_count == 0 && result.consumed == 0);
  CHECK_OK(vu_decoder_decode_records(decoder, parser, (const unsigned char*)"xyz", 3, 1, 0, &result,
                                     &error));
  /* Once the input has ended they can no longer belong to a message, so they are consumed without
     giving one. */
  CHECK(result.message_count == 0 && result.consumed == 3);
  CHECK(vu_decoder_decode_records(decoder, NULL, NULL, 0, 1, 0, &result, &error) ==
        VU_ERROR_ARGUMENT);
  vu_decoder_destroy(decoder);

  /* A splitter follows the ends of the messages however the stream is cut. */
  {
    vu_splitter* splitter = NULL;
    /* One result per byte fed, so the moment at which an end is first reported can be checked
       afterwards. */
    size_t i, end = 0, ends[sizeof stream];
    int open_gs = 0;
    CHECK_OK(vu_splitter_create(&splitter, &error));
    /* Stops before the literal's terminator, which is not part of the stream. */
    for (i = 0; i + 1 < sizeof stream; ++i) {
      CHECK_OK(vu_splitter_feed(splitter, (const unsigned char*)stream + i, 1, &ends[i], &open_gs,
                                &error));
    }
    /* The FS of the first message is the byte with index 44: before it the end is 0, with it 45.
       The ends count over all the bytes fed so far, not within one call, and open_gs tells that
       the last message has begun but not ended. */
    CHECK(ends[45 - 2] == 0 && ends[45 - 1] == 45 &&
          ends[sizeof stream - 2] == sizeof stream - 1 - 9 && open_gs == 1);
    /* Without the reset, the ends would go on counting from the bytes already fed. */
    vu_splitter_reset(splitter);
    CHECK_OK(vu_splitter_feed(splitter, (const unsigned char*)stream, sizeof stream - 1, &end,
                              &open_gs, &error));
    /* The whole stream in one call must give the same end as byte by byte. */
    CHECK(end == sizeof stream - 1 - 9 && open_gs == 1);
    CHECK(vu_splitter_feed(NULL, NULL, 0, &end, &open_gs, &error) == VU_ERROR_ARGUMENT);
    vu_splitter_destroy(splitter);
  }

  /* Inserts checked up to the first with a problem, and then on from it. */
  {
    /* Three messages of 8, 10 and 8 bytes and one stray byte. The middle one has a decimal price,
       which is invalid. */
    static const char inserts[] =
        "\x1dQ\x1e"
        "22\x1f"
        "1\x1c"
        "\x1dQ\x1e"
        "22\x1f"
        "1.5\x1c"
        "\x1dQ\x1e"
        "22\x1f"
        "2\x1c"
        "x";
    vu_checker* checker = NULL;
    size_t checked = 0, consumed = 0;
    /* The checker needs the dictionary, so the directory has to be set before it is created. */
    CHECK_OK(vu_setup(directory, strlen(directory), &error));
    CHECK_OK(vu_checker_create(&checker, &error));
    CHECK_OK(vu_check_inserts(checker, parser, (const unsigned char*)inserts, sizeof inserts - 1, 0,
                              &checked, &consumed, &error));
    /* Checking stops after the message with the problem, and consumed includes that message: 8 +
       10 = 18. The problems kept are therefore those of one message, and the caller can go on
       behind it. */
    CHECK(checked == 2 && consumed == 18 && vu_check_problem_count(checker) == 1);
    /* consumed supplies the start and is then overwritten with the number of bytes taken from
       there, so it is no longer a place in the whole input. */
    CHECK_OK(vu_check_inserts(checker, parser, (const unsigned char*)inserts + consumed,
                              sizeof inserts - 1 - consumed, 1, &checked, &consumed, &error));
    /* The last message is clean, and the list of problems is empty again. The 9 bytes are its 8
       and the stray x, which is consumed because the input has ended. */
    CHECK(checked == 1 && consumed == 9 && vu_check_problem_count(checker) == 0);
    vu_checker_destroy(checker);
  }
  vu_parser_destroy(parser);

  CHECK(vu_value_error_code(TEXT("101 3/4"), VU_TYPE_PRICE) == 0);
  CHECK(vu_value_error_code(TEXT("31 FEB 2024"), VU_TYPE_DATE) == 402);
  CHECK(vu_value_error_code(TEXT("A"), VU_TYPE_ENUMERATED) == 408);
  /* An unknown type has no rule to break, so the code is 0, as with vu_is_valid_value. */
  CHECK(vu_value_error_code(TEXT("x"), 9) == 0);
  /* This form returns the code directly and has no error to fill, so a bad argument is reported as
     -1, which is no validation code. */
  CHECK(vu_value_error_code(NULL, 1, VU_TYPE_INTEGER) == -1);
  {
    uint16_t units[8];
    size_t length = widen("25:00", units);
    CHECK(vu_value_error_code_w(units, length, VU_TYPE_TIME) == 401);
  }
  CHECK_OK(vu_find_invalid_value(values, lengths, types, 3, &index, &code, &error));
  /* The value at index 1 is "12.5", no integer. The search stops there and gives its code. */
  CHECK(index == 1 && code == 408);
  CHECK_OK(vu_find_invalid_value(values, lengths, types, 1, &index, &code, &error));
  /* When nothing is wrong, the index equals the number of values, here 1, and the code is 0. The
     index alone would be ambiguous to a reader who does not compare it with the count. */
  CHECK(index == 1 && code == 0);
  /* Goes on behind the value that was refused: the first two take 7 + 4 = 11 bytes, and the
     lengths and types move on by the same two entries. */
  CHECK_OK(vu_find_invalid_value(values + 11, lengths + 2, types + 2, 1, &index, &code, &error));
  CHECK(index == 1 && code == 0);
  CHECK(vu_find_invalid_value(NULL, lengths, types, 1, &index, &code, &error) == VU_ERROR_ARGUMENT);
}

int main(int argc, char** argv) {
  /* Without an argument the group is the empty text, which matches none of the names and leads to
     the usage message. */
  const char* group = argc > 1 ? argv[1] : "";
  if (strcmp(group, "dictionary") == 0) {
    test_dictionary(directory_of(argc, argv));
  } else if (strcmp(group, "partial") == 0) {
    test_partial_list();
    test_partial_list_rereading_callbacks();
  } else if (strcmp(group, "validation") == 0) {
    test_validation();
  } else if (strcmp(group, "wide") == 0) {
    test_wide_text();
  } else if (strcmp(group, "parser") == 0) {
    test_parser();
  } else if (strcmp(group, "decoder") == 0) {
    test_decoder();
  } else if (strcmp(group, "encoder") == 0) {
    test_encoder();
  } else if (strcmp(group, "sanitizer") == 0) {
    test_sanitizer();
  } else if (strcmp(group, "errors") == 0) {
    test_errors();
  } else if (strcmp(group, "images") == 0) {
    test_images(directory_of(argc, argv));
  } else if (strcmp(group, "checking") == 0) {
    test_checking(directory_of(argc, argv));
  } else if (strcmp(group, "reading") == 0) {
    test_reading_errors();
  } else if (strcmp(group, "directory") == 0) {
    test_reading_without_the_directory(directory_of(argc, argv));
  } else if (strcmp(group, "check_places") == 0) {
    test_check_places(directory_of(argc, argv));
    test_printable();
  } else if (strcmp(group, "bulk") == 0) {
    test_bulk(directory_of(argc, argv));
  } else {
    /* A new group needs a branch above and its name in this list. The exit status 2 keeps a wrong
       call apart from failed checks, which give 1. */
    fprintf(stderr,
            "usage: %s dictionary|partial|validation|wide|parser|decoder|encoder|"
            "sanitizer|errors|reading|directory|images|checking|check_places|bulk "
            "[MARKET_DATA_DIR]\n",
            argv[0]);
    return 2;
  }
  if (g_failures) fprintf(stderr, "%s: %d checks failed\n", group, g_failures);
  /* The count itself is not returned: POSIX systems keep only the low 8 bits of an exit status, so
     256 failures would look like success. */
  return g_failures ? 1 : 0;
}
