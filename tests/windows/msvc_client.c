/* A client of the DLL built as Microsoft's toolchain builds one: compiled for
 * x86_64-pc-windows-msvc and linked with lld-link against vellineutils.lib,
 * the import library in Microsoft's format, with no C runtime (its own entry
 * point, kernel32 alone). It makes a lookup, a validation, an encode and a
 * decode with callbacks, checks each answer, prints one line per failed check
 * and exits with the number of failures. The market data directory comes from
 * the environment variable VELLINE_MARKET_DATA. */
#include <vellineutils/vellineutils_c.h>
#include <vellineutils/version.h>

/* The few functions of kernel32.dll that the client calls. */
typedef void* HANDLE;
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);
__declspec(dllimport) unsigned long __stdcall GetEnvironmentVariableA(const char* name,
                                                                      char* buffer,
                                                                      unsigned long size);
__declspec(dllimport) HANDLE __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(HANDLE file, const void* data, unsigned long length,
                                              unsigned long* written, void* overlapped);
#define STD_OUTPUT_HANDLE ((unsigned long)-11)

static unsigned int g_failures = 0;

static size_t length_of(const char* text) {
  size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

static int same(const void* data, size_t length, const char* expected) {
  size_t i;
  if (length != length_of(expected)) return 0;
  for (i = 0; i < length; ++i) {
    if (((const char*)data)[i] != expected[i]) return 0;
  }
  return 1;
}

static void print(const char* text) {
  unsigned long written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, (unsigned long)length_of(text), &written, 0);
}

#define CHECK(condition)                       \
  do {                                         \
    if (!(condition)) {                        \
      print("check failed: " #condition "\n"); \
      ++g_failures;                            \
    }                                          \
  } while (0)

#define TEXT(literal) literal, sizeof(literal) - 1

/* The events of the decode, written as "id=value;" into user_data. */
typedef struct decoded_text {
  char text[128];
  size_t length;
} decoded_text;

static void append(decoded_text* decoded, const void* data, size_t length) {
  size_t i;
  for (i = 0; i < length && decoded->length + 1 < sizeof decoded->text; ++i) {
    decoded->text[decoded->length++] = ((const char*)data)[i];
  }
  decoded->text[decoded->length] = '\0';
}

static void on_id(vu_decoder* decoder, void* user_data, const char* id, size_t length) {
  (void)decoder;
  append((decoded_text*)user_data, id, length);
  append((decoded_text*)user_data, "=", 1);
}

static void on_value(vu_decoder* decoder, void* user_data, const unsigned char* data,
                     size_t length) {
  (void)decoder;
  append((decoded_text*)user_data, data, length);
  append((decoded_text*)user_data, ";", 1);
}

static char g_directory[1024];
static decoded_text g_decoded;
static vu_error g_error;

static void run(void) {
  static const vu_decoder_callbacks callbacks = {on_id, on_value, 0, 0, 0};
  const vu_dictionary* dictionary = 0;
  vu_parser* parser = 0;
  vu_encoder* encoder = 0;
  vu_decoder* decoder = 0;
  const unsigned char* message = 0;
  size_t length = 0;
  int32_t fid = 0;
  int valid = -1, code = -1, decoded = 0;
  unsigned long directory_length =
      GetEnvironmentVariableA("VELLINE_MARKET_DATA", g_directory, sizeof g_directory);

  CHECK(directory_length > 0 && directory_length < sizeof g_directory);
  CHECK(same(vu_version(), length_of(vu_version()), VELLINEUTILS_VERSION_STRING));
  CHECK(vu_setup(g_directory, directory_length, &g_error) == VU_OK);
  CHECK(vu_dictionary_instance(&dictionary, &g_error) == VU_OK);
  CHECK(vu_dictionary_lookup_fid(dictionary, TEXT("BID"), 1, &fid, &g_error) == VU_OK && fid == 22);

  CHECK(vu_is_valid_value(TEXT("101 3/4"), VU_TYPE_PRICE, &valid, &code, &g_error) == VU_OK &&
        valid == 1 && code == 0);
  CHECK(vu_is_valid_value(TEXT("101 3/"), VU_TYPE_PRICE, &valid, &code, &g_error) == VU_OK &&
        valid == 0 && code == 408);

  CHECK(vu_parser_create(0x9B, 0x1B, '[', '`', 'b', &parser, &g_error) == VU_OK);
  CHECK(vu_encoder_create(parser, &encoder, &g_error) == VU_OK);
  CHECK(vu_encoder_begin_insert(encoder, TEXT("PAGE.SAMPLE"), &g_error) == VU_OK);
  CHECK(vu_encoder_add_field_value(encoder, TEXT("BID"), (const unsigned char*)"101 3/4", 7,
                                   &g_error) == VU_OK);
  CHECK(vu_encoder_add_field_value(encoder, TEXT("ASK"), (const unsigned char*)"AAAAAAAA", 8,
                                   &g_error) == VU_OK);
  CHECK(vu_encoder_end_insert(encoder, &g_error) == VU_OK);
  message = vu_encoder_get_data(encoder, &length);
  /* The run of A is written as a repeat sequence. */
  CHECK(same(message, length,
             "\x1dPAGE.SAMPLE\x1e"
             "BID\x1f"
             "101 3/4\x1e"
             "ASK\x1f"
             "A\x1b[8b\x1c"));

  CHECK(vu_decoder_create(&callbacks, &g_decoded, &decoder, &g_error) == VU_OK);
  CHECK(vu_decoder_parse_insert(decoder, parser, message, length, &decoded, &g_error) == VU_OK &&
        decoded == 1);
  CHECK(same(g_decoded.text, g_decoded.length, "BID=101 3/4;ASK=AAAAAAAA;"));

  vu_decoder_destroy(decoder);
  vu_encoder_destroy(encoder);
  vu_parser_destroy(parser);
  vu_dictionary_destroy_instance();
}

void __stdcall start(void) {
  run();
  print(g_failures == 0 ? "msvc client: every check passed\n" : "msvc client: checks failed\n");
  ExitProcess(g_failures);
}
