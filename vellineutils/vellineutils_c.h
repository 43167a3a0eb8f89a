/* The C interface of the library: every operation that a contribution client
 * needs, usable from C, from any compiler or runtime (MSVC included) and from
 * other languages through their foreign-function interface.
 *
 * Rules that hold for every function:
 *   - Names begin with vu_ (VU_ for constants). Only C types cross the
 *     interface: no standard-library type, and no exception ever leaves a
 *     function; failures, running out of memory included, become status
 *     codes.
 *   - A function that can fail returns a vu_status and takes a vu_error* as
 *     its last argument. When that pointer is not null, the error receives
 *     the status and a zero-terminated UTF-8 message describing it (the empty
 *     string for VU_OK). There is no global error state.
 *   - Text is UTF-8 with an explicit length in bytes (size_t) and may hold
 *     zero bytes; the library compares and returns the bytes as they are.
 *     Wide text is UTF-16 as uint16_t units, whatever the platform's
 *     wchar_t, and each unit is one character, as in the Windows DLL: a
 *     character above U+FFFF counts two towards a length, and a surrogate,
 *     paired or not, is accepted nowhere in place of a digit, letter or
 *     separator. Log lines show a pair as its character and an unpaired
 *     surrogate as U+FFFD. The same units give the same answers on every
 *     platform. A pointer may be null when its length is 0.
 *   - Message bytes and field values are unsigned char with a size_t length;
 *     lengths the library cannot take (above 4294967295) give
 *     VU_ERROR_ARGUMENT.
 *   - Results are written through out-parameters, which must not be null.
 *     Text results go into a buffer of the caller (buffer, size): the text is
 *     copied and zero-terminated when it fits; otherwise as much as fits is
 *     copied (still zero-terminated when size is not 0) and the function
 *     returns VU_ERROR_BUFFER. Either way *length receives the text's full
 *     length, so a caller may ask with size 0 first.
 *   - Handles (vu_parser, vu_decoder, vu_encoder, ...) are opaque, created
 *     and destroyed by the library; a _destroy function given NULL does
 *     nothing. The dictionary and the partial-update list exist once per
 *     process and are reached through their _instance functions.
 *   - A handle is dead once destroyed, and any use of it is undefined
 *     behaviour that no call can detect (its memory is freed): a vu_parser,
 *     vu_decoder, vu_encoder, vu_page_row_update or vu_notifier after its
 *     _destroy; the vu_dictionary, its vu_field texts, and the
 *     vu_partial_list after their _destroy_instance (the next _instance call
 *     gives a new handle). Texts a handle returned die with it. An encoder
 *     copies its parser and a decoder takes one per call, so a parser may be
 *     destroyed while they live, between calls; a notifier must be detached
 *     before it is destroyed. Never destroy a handle from inside one of its
 *     own callbacks.
 *   - Booleans are int: 0 false, anything else true; results are 0 or 1.
 *   - Callbacks are plain C functions with a user_data pointer that the
 *     library hands back unchanged; they must not unwind through the library
 *     (no longjmp, no exception of another language).
 *
 * Threads. The library starts no threads; every callback runs on the thread
 * that made the call that triggers it. These may run on several threads at
 * once: dictionary lookups, the operations of one parser (except
 * vu_parser_set_use_two_byte_csi), different decoders, encoders, page row
 * updates and checkers (each used by one thread at a time), the validators,
 * the sanitizer, vu_last_reading, the library's logging and vu_set_log_sink.
 * The log sink is called one line at a time under one lock for the process;
 * it may call into the library, but must not wait for another thread that
 * logs. These must run on one thread
 * while no other thread uses the library: vu_setup, the
 * _use_custom_file_name functions, the first _instance call and every
 * _destroy_instance of the dictionary and of the partial-update list, the
 * partial-update list's re-reading and notifier changes, and
 * vu_set_calendar_clock. Reset the log sink with NULL before unloading the
 * code of a sink.
 */
#ifndef VELLINEUTILS_VELLINEUTILS_C_H_
#define VELLINEUTILS_VELLINEUTILS_C_H_

#include <stddef.h>
#include <stdint.h>

#include "vellineutils/export.h"
#include "vellineutils/version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Status and errors ------------------------------------------------ */

typedef int vu_status;

enum {
  VU_OK = 0,
  VU_ERROR_ARGUMENT = 1,   /* a null pointer or a length the call cannot take */
  VU_ERROR_BUFFER = 2,     /* the caller's buffer is too small; see above */
  VU_ERROR_MEMORY = 3,     /* the library ran out of memory */
  VU_ERROR_CONVERSION = 4, /* a number in a file or text could not be read */
  VU_ERROR_REFUSED = 5,    /* the encoder refused what it cannot write */
  VU_ERROR_INTERNAL = 6,   /* any other failure inside the library */
  VU_ERROR_STATE = 7,      /* a call made where it is not allowed (from inside a
                            * callback that may not make it); nothing changed */
  VU_ERROR_FILE = 8        /* a configuration file or the market data directory
                            * could not be read, or a line of the file; the
                            * message names the path (and the line) */
};

#define VU_ERROR_MESSAGE_SIZE 512

/* Filled by every failing call that is given one; a message longer than the
 * array is cut at a character boundary. */
typedef struct vu_error {
  vu_status status;                    /* the status of the failed call */
  char message[VU_ERROR_MESSAGE_SIZE]; /* what went wrong, zero-terminated */
} vu_error;

/* ---- Version ------------------------------------------------------------ */

/* The version of the library that is loaded, "MAJOR.MINOR.PATCH" as
 * VELLINEUTILS_VERSION_STRING of <vellineutils/version.h> gives it for the
 * library that was built; zero-terminated, static, valid while the library is
 * loaded. A foreign caller compares it with the version it was written for. */
VELLINEUTILS_API const char* vu_version(void);

/* The same version as a number, VELLINEUTILS_VERSION_NUMBER of
 * <vellineutils/version.h>: MAJOR * 1000000 + MINOR * 1000 + PATCH. A caller
 * written for MAJOR.MINOR takes a library of the same MAJOR and the same or a
 * later MINOR. */
VELLINEUTILS_API uint32_t vu_version_number(void);

/* ---- Logging and time -------------------------------------------------- */

enum { VU_LOG_ERROR = 0, VU_LOG_WARNING = 1, VU_LOG_DEBUG = 2 };

/* One log line: its level, the text without a line end, valid during the
 * call only. */
typedef void (*vu_log_sink)(void* user_data, int level, const char* line, size_t length);

/* Routes every later log line of the library to `sink`; NULL restores the
 * default, which writes each line to standard error behind its level, errors
 * and warnings only unless vu_set_default_log_level asks for more. When
 * it returns, the previous sink runs on no other thread.
 *
 * The sink may call into the library; it is never called from inside itself.
 * A line that the library logs on the sink's own thread while the sink runs
 * is kept and delivered when the sink returns, right behind the line being
 * delivered; a line logged on that thread while those kept lines are
 * delivered goes to standard error, so that a sink that calls into the
 * library on every line still ends. */
VELLINEUTILS_API vu_status vu_set_log_sink(vu_log_sink sink, void* user_data, vu_error* error);

/* The least severe level that the default sink writes: VU_LOG_WARNING (errors
 * and warnings) until changed, VU_LOG_DEBUG for every line, VU_LOG_ERROR for
 * errors only. A sink set by vu_set_log_sink gets every line whatever this
 * level. Any other level gives VU_ERROR_ARGUMENT and changes nothing. */
VELLINEUTILS_API vu_status vu_set_default_log_level(int level, vu_error* error);

/* Calendar time in whole seconds (the validation message throttle reads it).
 * NULL restores the system clock. */
typedef int64_t (*vu_calendar_clock)(void* user_data);
VELLINEUTILS_API vu_status vu_set_calendar_clock(vu_calendar_clock clock, void* user_data,
                                                 vu_error* error);

/* ---- Configuration files ---------------------------------------------- */

/* Sets the market data directory, once per process: the first non-empty
 * directory is kept, later calls change nothing. The bytes reach the file
 * system as the C++ interface passes them (on Windows: in the ANSI code
 * page). A non-empty text that names no directory (nothing there, or a
 * file) gives VU_ERROR_FILE, naming it, and is not kept, so that a later
 * call may still set the right one. */
VELLINEUTILS_API vu_status vu_setup(const char* directory, size_t length, vu_error* error);

/* How a reading of a configuration file went, as the calls that read or find
 * the dictionary and the partial-update list report it. */
enum {
  VU_READING_NONE = 0,         /* no reading was made */
  VU_READING_READ = 1,         /* read; lines_left_out lines could not be */
  VU_READING_NO_DIRECTORY = 2, /* no market data directory is set */
  VU_READING_MISSING = 3,      /* the file does not exist */
  VU_READING_NOT_REGULAR = 4,  /* a directory, a FIFO, a device: not read */
  VU_READING_UNREADABLE = 5,   /* the file does not open or cannot be read */
  VU_READING_LINE_ERROR = 6    /* a line that holds no number ended the reading */
};

/* How the last reading of a configuration file went. */
typedef struct vu_reading {
  int outcome;             /* a VU_READING_ value */
  uint64_t line;           /* the first line left out, or the line that ended the
                            * reading, from 1 with empty lines; 0 for none */
  uint64_t lines_left_out; /* lines longer than 1048576 bytes, left out */
} vu_reading;

enum { VU_FILE_DICTIONARY = 0, VU_FILE_PARTIAL_LIST = 1 };

/* What the last call that reported on the file `file` (a VU_FILE_ value) said
 * of its reading: vu_dictionary_instance, vu_partial_list_instance,
 * vu_partial_list_parse_file, vu_checker_create. The path read (the bare
 * file name while no directory is set) goes to the caller's (path, size) as
 * every text result does. VU_READING_NONE and the empty path before any such
 * call. */
VELLINEUTILS_API vu_status vu_last_reading(int file, vu_reading* reading, char* path, size_t size,
                                           size_t* path_length, vu_error* error);

/* Name the file that the dictionary, or the partial-update list, created from
 * now on reads (defaults "appendix_a" and "appendix_p"). */
VELLINEUTILS_API vu_status vu_dictionary_use_custom_file_name(const char* name, size_t length,
                                                              vu_error* error);
VELLINEUTILS_API vu_status vu_partial_list_use_custom_file_name(const char* name, size_t length,
                                                                vu_error* error);

/* ---- Field dictionary -------------------------------------------------- */

typedef struct vu_dictionary vu_dictionary;

/* Field types; the values are those that validation dispatches on. */
enum {
  VU_TYPE_ALPHANUMERIC = 0,
  VU_TYPE_INTEGER = 1,
  VU_TYPE_PRICE = 2,
  VU_TYPE_DATE = 3,
  VU_TYPE_TIME = 4,
  VU_TYPE_TIME_SECONDS = 5,
  VU_TYPE_ENUMERATED = 6,
  VU_TYPE_UNDEFINED = 7
};

/* One field of the dictionary. The texts are not zero-terminated; they stay
 * valid until vu_dictionary_destroy_instance. */
typedef struct vu_field {
  const char* name; /* the field's name */
  size_t name_length;
  const char* dde_name; /* its DDE name */
  size_t dde_name_length;
  int32_t fid;              /* its FID */
  const char* ripple_field; /* empty when the file says NULL */
  size_t ripple_field_length;
  int type;           /* a VU_TYPE_ value */
  int32_t length;     /* the longest value, in bytes */
  int32_t page_row;   /* for a page field ROWww_r: r; otherwise 0 */
  int32_t page_width; /* for a page field ROWww_r: ww; otherwise 0 */
} vu_field;

/* The process-wide dictionary, created on the first call, which reads its
 * file. Every call reports how that reading went: VU_ERROR_FILE, its message
 * naming the path, when no directory is set, the file is missing, the path
 * names no regular file (a FIFO, a device: never waited for) or the file
 * cannot be read, with *dictionary set all the same to the dictionary,
 * empty; and when lines longer than 1048576 bytes were left out (the message
 * names the first, "PATH:LINE: ..."), the other lines read. The cause is
 * logged as well. vu_last_reading tells the same as numbers;
 * vu_dictionary_destroy_instance and a new call read the file again. A line
 * whose FID or length holds no 32-bit number gives VU_ERROR_CONVERSION, the
 * message "PATH:LINE: ..." naming what the line lacks, and no dictionary;
 * running out of memory VU_ERROR_MEMORY and no dictionary; a later call
 * tries again. */
VELLINEUTILS_API vu_status vu_dictionary_instance(const vu_dictionary** dictionary,
                                                  vu_error* error);

/* Discards the dictionary; the next vu_dictionary_instance reads the file
 * anew. Handles and field texts obtained before must not be used. */
VELLINEUTILS_API void vu_dictionary_destroy_instance(void);

/* Every lookup below compares names byte for byte (case-sensitive, no
 * trimming) and has a fixed answer for a field that is not held. */

/* The FID of a name. A name not held gives 0 when name_only is true;
 * otherwise the number the text begins with ("77" 77, "-12" -12, else 0). */
VELLINEUTILS_API vu_status vu_dictionary_lookup_fid(const vu_dictionary* dictionary,
                                                    const char* name, size_t name_length,
                                                    int name_only, int32_t* fid, vu_error* error);
/* vu_dictionary_lookup_fid as decimal text; the empty text when it is 0. */
VELLINEUTILS_API vu_status vu_dictionary_lookup_fid_str(const vu_dictionary* dictionary,
                                                        const char* name, size_t name_length,
                                                        int name_only, char* buffer, size_t size,
                                                        size_t* length, vu_error* error);
/* The field's name; the decimal text of the FID for a field not held. */
VELLINEUTILS_API vu_status vu_dictionary_lookup_name(const vu_dictionary* dictionary, int32_t fid,
                                                     char* buffer, size_t size, size_t* length,
                                                     vu_error* error);

/* The type (VU_TYPE_UNDEFINED when not held) and length (0). */
VELLINEUTILS_API vu_status vu_dictionary_lookup_type_by_name(const vu_dictionary* dictionary,
                                                             const char* name, size_t name_length,
                                                             int* type, vu_error* error);
VELLINEUTILS_API vu_status vu_dictionary_lookup_type_by_fid(const vu_dictionary* dictionary,
                                                            int32_t fid, int* type,
                                                            vu_error* error);
VELLINEUTILS_API vu_status vu_dictionary_lookup_length_by_name(const vu_dictionary* dictionary,
                                                               const char* name, size_t name_length,
                                                               int32_t* field_length,
                                                               vu_error* error);
VELLINEUTILS_API vu_status vu_dictionary_lookup_length_by_fid(const vu_dictionary* dictionary,
                                                              int32_t fid, int32_t* field_length,
                                                              vu_error* error);

/* The DDE name and the ripple field's name (the empty text when not held). */
VELLINEUTILS_API vu_status vu_dictionary_lookup_dde_name_by_name(const vu_dictionary* dictionary,
                                                                 const char* name,
                                                                 size_t name_length, char* buffer,
                                                                 size_t size, size_t* length,
                                                                 vu_error* error);
VELLINEUTILS_API vu_status vu_dictionary_lookup_dde_name_by_fid(const vu_dictionary* dictionary,
                                                                int32_t fid, char* buffer,
                                                                size_t size, size_t* length,
                                                                vu_error* error);
VELLINEUTILS_API vu_status vu_dictionary_lookup_ripple_field_name_by_name(
    const vu_dictionary* dictionary, const char* name, size_t name_length, char* buffer,
    size_t size, size_t* length, vu_error* error);
VELLINEUTILS_API vu_status vu_dictionary_lookup_ripple_field_name_by_fid(
    const vu_dictionary* dictionary, int32_t fid, char* buffer, size_t size, size_t* length,
    vu_error* error);

/* The FID of the ripple field: of that name if held, otherwise the number
 * its name begins with; 0 for a field not held. */
VELLINEUTILS_API vu_status
vu_dictionary_lookup_ripple_field_fid_by_name(const vu_dictionary* dictionary, const char* name,
                                              size_t name_length, int32_t* fid, vu_error* error);
VELLINEUTILS_API vu_status vu_dictionary_lookup_ripple_field_fid_by_fid(
    const vu_dictionary* dictionary, int32_t fid, int32_t* ripple_fid, vu_error* error);

VELLINEUTILS_API vu_status vu_dictionary_field_exists_by_name(const vu_dictionary* dictionary,
                                                              const char* name, size_t name_length,
                                                              int* exists, vu_error* error);
VELLINEUTILS_API vu_status vu_dictionary_field_exists_by_fid(const vu_dictionary* dictionary,
                                                             int32_t fid, int* exists,
                                                             vu_error* error);

/* True for a held field whose page width and row are both non-zero. */
VELLINEUTILS_API vu_status vu_dictionary_is_page_field_by_name(const vu_dictionary* dictionary,
                                                               const char* name, size_t name_length,
                                                               int* page_field, vu_error* error);
VELLINEUTILS_API vu_status vu_dictionary_is_page_field_by_fid(const vu_dictionary* dictionary,
                                                              int32_t fid, int* page_field,
                                                              vu_error* error);

/* For a held field: *found 1, and its page width and row stored (0 and 0
 * for a field that is no page field). Otherwise *found 0 and the two are
 * left as they were. */
VELLINEUTILS_API vu_status vu_dictionary_get_page_field_data_by_name(
    const vu_dictionary* dictionary, const char* name, size_t name_length, int* found,
    int32_t* page_width, int32_t* page_row, vu_error* error);
VELLINEUTILS_API vu_status vu_dictionary_get_page_field_data_by_fid(const vu_dictionary* dictionary,
                                                                    int32_t fid, int* found,
                                                                    int32_t* page_width,
                                                                    int32_t* page_row,
                                                                    vu_error* error);

/* The whole record: *found 1 and *field filled, or *found 0 and *field left
 * as it was. */
VELLINEUTILS_API vu_status vu_dictionary_get_item_by_name(const vu_dictionary* dictionary,
                                                          const char* name, size_t name_length,
                                                          int* found, vu_field* field,
                                                          vu_error* error);
VELLINEUTILS_API vu_status vu_dictionary_get_item_by_fid(const vu_dictionary* dictionary,
                                                         int32_t fid, int* found, vu_field* field,
                                                         vu_error* error);

/* Called once per field of the FID index, in the index's own order (not the
 * file's); the record is valid during the call, its texts as above. A
 * non-zero result stops the walk. */
typedef int (*vu_field_visitor)(void* user_data, const vu_field* field);
VELLINEUTILS_API vu_status vu_dictionary_for_each(const vu_dictionary* dictionary,
                                                  vu_field_visitor visitor, void* user_data,
                                                  vu_error* error);

/* The format's names, one copy for every face. */

/* The keyword of a type as the dictionary file writes it ("ALPHANUMERIC",
 * "INTEGER", "PRICE", "DATE", "TIME", "TIME_SECONDS", "ENUMERATED");
 * "UNDEFINED" for VU_TYPE_UNDEFINED and any other number. Static,
 * zero-terminated. */
VELLINEUTILS_API const char* vu_type_name(int type);
/* The type whose name (vu_type_name) is exactly the text, case-sensitive
 * and whole; VU_TYPE_UNDEFINED for any other text, as the dictionary file
 * reads a type word. */
VELLINEUTILS_API vu_status vu_type_from_name(const char* name, size_t length, int* type,
                                             vu_error* error);
/* The name of a VU_SECTION_ value in texts: "header", "identifier" or
 * "value"; the empty string for VU_SECTION_NONE and any other number.
 * Static, zero-terminated. */
VELLINEUTILS_API const char* vu_section_name(int section);

/* The bytes as the library's texts show bytes of a value: printable ASCII
 * as it is, a backslash as \\, every other byte as \xNN; into the
 * caller's (buffer, size) as every text result. */
VELLINEUTILS_API vu_status vu_printable(const unsigned char* data, size_t length, char* buffer,
                                        size_t size, size_t* text_length, vu_error* error);

/* The record of the field that a key names, by the one rule of every face:
 * the field of that name if held, or else, when the key is an FID written
 * in decimal and nothing else (an optional '-' and digits, within 32 bits:
 * "022" is 22, "77x" and "+22" are none), the field of that FID. *found and
 * *field as for vu_dictionary_get_item_by_name. */
VELLINEUTILS_API vu_status vu_dictionary_find_field(const vu_dictionary* dictionary,
                                                    const char* key, size_t key_length, int* found,
                                                    vu_field* field, vu_error* error);

/* ---- Partial-update field list ---------------------------------------- */

typedef struct vu_partial_list vu_partial_list;
typedef struct vu_notifier vu_notifier;

/* The process-wide list, created on the first call, which reads its file.
 * Every call reports how the last reading of the list went, as
 * vu_dictionary_instance does: VU_ERROR_FILE for no directory, a missing,
 * irregular or unreadable file (*list set all the same, the list as it
 * stands) and for lines longer than 1048576 bytes, left out. Running out of
 * memory gives VU_ERROR_MEMORY and no list; a later call tries again. */
VELLINEUTILS_API vu_status vu_partial_list_instance(vu_partial_list** list, vu_error* error);

/* Discards the list without calling its notifier; the next
 * vu_partial_list_instance reads the file anew. Not from inside a callback of
 * its notifier. */
VELLINEUTILS_API void vu_partial_list_destroy_instance(void);

/* True when the name is in the list, compared byte for byte. */
VELLINEUTILS_API vu_status vu_partial_list_is_partial(const vu_partial_list* list, const char* name,
                                                      size_t name_length, int* partial,
                                                      vu_error* error);

/* Reads the file again: names that are new are reported as added while the
 * file is read, names no longer there as removed afterwards. *read is 0 when
 * the reading could not start (no directory, no file, no regular file);
 * nothing changes then. A line longer than 1048576 bytes is left out. *read
 * 0 is no error of the call; vu_last_reading tells how the reading went.
 * Running out of memory gives VU_ERROR_MEMORY, never *read 0; names not
 * reached stay.
 * Called from inside a callback of the list's notifier, the reading is
 * refused with VU_ERROR_STATE and nothing changes. */
VELLINEUTILS_API vu_status vu_partial_list_parse_file(vu_partial_list* list, int* read,
                                                      vu_error* error);

/* Called once per name in the list's own order, with the number of the
 * reading that last read it. A non-zero result stops the walk. */
typedef int (*vu_partial_field_visitor)(void* user_data, const char* name, size_t length,
                                        uint32_t parse_number);
VELLINEUTILS_API vu_status vu_partial_list_for_each(const vu_partial_list* list,
                                                    vu_partial_field_visitor visitor,
                                                    void* user_data, vu_error* error);

/* A name that entered or is about to leave the list; valid during the call. */
typedef void (*vu_field_name_callback)(void* user_data, const char* name, size_t length);

/* A notifier, owned by the caller: on_added when a name enters the list (it
 * is already in it) or is in it when the notifier is attached, on_removed
 * when a name is about to leave it. Either callback may be NULL. A callback
 * may attach or detach notifiers and query the list; a reading it starts
 * (vu_partial_list_parse_file) is refused with VU_ERROR_STATE. */
VELLINEUTILS_API vu_status vu_notifier_create(vu_field_name_callback on_added,
                                              vu_field_name_callback on_removed, void* user_data,
                                              vu_notifier** notifier, vu_error* error);
/* Detach it first: the list keeps calling an attached notifier. */
VELLINEUTILS_API void vu_notifier_destroy(vu_notifier* notifier);

/* Attaches `notifier` (NULL detaches) and reports every name in the list to
 * it. Attaching the notifier already attached does nothing. */
VELLINEUTILS_API vu_status vu_partial_list_set_notifier(vu_partial_list* list,
                                                        vu_notifier* notifier, vu_error* error);

/* ---- Validation -------------------------------------------------------- */

/* Each check has a UTF-8 form and a UTF-16 form (_w). They give the same
 * verdict on the same text, and for text of ASCII characters alone the same
 * codes and messages too. They differ only in how a length counts where a
 * check rules one: the UTF-8 form counts bytes, the UTF-16 form units (a
 * character outside ASCII is 2 to 4 bytes, 1 or 2 units). So a text that
 * holds other characters (none of which an integer, price, date or time
 * accepts) can meet another rejection first. An integer over 12 counted is
 * code 403 "length is greater than", where the other form gives 408 "not a
 * valid number" (an INTEGER of "-2747", U+FF11, U+FF0F and "600": 14
 * bytes, 10 units, so 403 in UTF-8 and 408 in UTF-16). A price over 11, a
 * date other than 11, a time other than 5 or a time with seconds other
 * than 8 counted is rejected for its length, where the other form names
 * the part at fault, with the same code (408, 402, 401, 401).
 * *valid receives the verdict; a rejection is explained
 * by one error line in the log, unless the process-wide throttle withholds
 * it (bursts of 10, then one warning and a minute of silence). Codes:
 * 0 no error (written only by vu_is_valid_value), 401 invalid time, 402
 * invalid date, 403 integer too long or integer or price too large, 408 any
 * other fault of an integer or price, or an invalid enumeration. */

/* Checks the value by `type` (a VU_TYPE_ value; unknown values accept any
 * text). Sets *error_code to 0 first; the empty text is always valid. */
VELLINEUTILS_API vu_status vu_is_valid_value(const char* value, size_t length, int type, int* valid,
                                             int* error_code, vu_error* error);
VELLINEUTILS_API vu_status vu_is_valid_value_w(const uint16_t* value, size_t length, int type,
                                               int* valid, int* error_code, vu_error* error);

/* As vu_is_valid_value, with the explanation of a rejection given to the
 * caller instead of the log. The explanation is every line that the check
 * would log for the value, word for word and in order, each but the last
 * followed by one "\n": one line for most rejections, the time check's line
 * and then its own for a time with seconds whose "hh:mm" is faulty, the
 * debug notice for a month in another case (a line holds a "\n" of its own
 * only where the value does, and shows the value up to its first zero unit).
 * It is UTF-8 for both forms, and the empty text for a valid value. It goes
 * into the caller's (explanation, size) as every text result does: copied
 * and zero-terminated when it fits, else cut and VU_ERROR_BUFFER, with
 * *valid and *error_code set all the same; *explanation_length receives its
 * full length either way (ask with size 0 to learn it). Nothing is logged
 * and the throttle is neither asked nor counted: every rejection is
 * explained, on any number of threads at once, and the log of the other
 * checks is as it would be without these calls. */
VELLINEUTILS_API vu_status vu_is_valid_value_explained(const char* value, size_t length, int type,
                                                       int* valid, int* error_code,
                                                       char* explanation, size_t size,
                                                       size_t* explanation_length, vu_error* error);
VELLINEUTILS_API vu_status vu_is_valid_value_explained_w(const uint16_t* value, size_t length,
                                                         int type, int* valid, int* error_code,
                                                         char* explanation, size_t size,
                                                         size_t* explanation_length,
                                                         vu_error* error);

/* On a rejection *error_code receives 403 or 408; on acceptance it is left
 * as it was. */
VELLINEUTILS_API vu_status vu_is_valid_integer(const char* value, size_t length, int* valid,
                                               int* error_code, vu_error* error);
VELLINEUTILS_API vu_status vu_is_valid_integer_w(const uint16_t* value, size_t length, int* valid,
                                                 int* error_code, vu_error* error);
VELLINEUTILS_API vu_status vu_is_valid_price(const char* value, size_t length, int* valid,
                                             int* error_code, vu_error* error);
VELLINEUTILS_API vu_status vu_is_valid_price_w(const uint16_t* value, size_t length, int* valid,
                                               int* error_code, vu_error* error);

VELLINEUTILS_API vu_status vu_is_valid_enumerated(const char* value, size_t length, int* valid,
                                                  vu_error* error);
VELLINEUTILS_API vu_status vu_is_valid_enumerated_w(const uint16_t* value, size_t length,
                                                    int* valid, vu_error* error);
VELLINEUTILS_API vu_status vu_is_valid_date(const char* value, size_t length, int* valid,
                                            vu_error* error);
VELLINEUTILS_API vu_status vu_is_valid_date_w(const uint16_t* value, size_t length, int* valid,
                                              vu_error* error);
VELLINEUTILS_API vu_status vu_is_valid_time(const char* value, size_t length, int* valid,
                                            vu_error* error);
VELLINEUTILS_API vu_status vu_is_valid_time_w(const uint16_t* value, size_t length, int* valid,
                                              vu_error* error);
VELLINEUTILS_API vu_status vu_is_valid_time_with_seconds(const char* value, size_t length,
                                                         int* valid, vu_error* error);
VELLINEUTILS_API vu_status vu_is_valid_time_with_seconds_w(const uint16_t* value, size_t length,
                                                           int* valid, vu_error* error);

/* ---- Page-feed parser -------------------------------------------------- */

/* A parser holds the five control bytes of one feed and the CSI form in
 * force (two-byte at creation). It keeps no state between calls. */
typedef struct vu_parser vu_parser;

/* One piece of a partial update, as offsets into the scanned bytes; a
 * leading-data record has its three first fields 0. */
typedef struct vu_partial_update_position {
  uint32_t position_offset; /* the position digits */
  uint32_t position_length;
  uint32_t data_offset; /* the piece's data */
  uint32_t data_length;
} vu_partial_update_position;

VELLINEUTILS_API vu_status vu_parser_create(unsigned char one_byte_csi, unsigned char two_byte_csi1,
                                            unsigned char two_byte_csi2,
                                            unsigned char position_terminator,
                                            unsigned char repeat_terminator, vu_parser** parser,
                                            vu_error* error);
VELLINEUTILS_API void vu_parser_destroy(vu_parser* parser);
VELLINEUTILS_API void vu_parser_set_use_two_byte_csi(vu_parser* parser, int use_two_byte_csi);

/* True when the bytes hold a position sequence: anywhere, or at offset 0
 * only when at_start_only is true. */
VELLINEUTILS_API vu_status vu_parser_is_partial_update(const vu_parser* parser,
                                                       const unsigned char* data, size_t length,
                                                       int at_start_only, int* partial,
                                                       vu_error* error);

/* The pieces of the partial update that the bytes hold, in order, into the
 * caller's array of `capacity` records; *count receives their number. Too
 * small an array holds the first `capacity` and gives VU_ERROR_BUFFER. */
VELLINEUTILS_API vu_status vu_parser_get_partial_update_positions(
    const vu_parser* parser, const unsigned char* data, size_t length,
    vu_partial_update_position* positions, size_t capacity, size_t* count, vu_error* error);

/* The bytes with every repeat sequence expanded into its run, into the
 * caller's buffer of `capacity` bytes; *expanded_length receives their
 * number. Too small a buffer holds the first `capacity` bytes and gives
 * VU_ERROR_BUFFER. */
VELLINEUTILS_API vu_status vu_parser_expand_compressed_octets(
    const vu_parser* parser, const unsigned char* data, size_t length, unsigned char* octets,
    size_t capacity, size_t* expanded_length, vu_error* error);

/* ---- Insert decoder ---------------------------------------------------- */

typedef struct vu_decoder vu_decoder;

/* The events of a decode, each given the decoder (so that it may call
 * vu_decoder_abort_parsing) and the user_data of vu_decoder_create. Texts
 * and bytes are valid during the call only; values arrive with their repeat
 * sequences expanded, an empty value as the one byte 0 with length 1. A
 * NULL event is not delivered, except:
 *   on_field_empty_partial_update NULL logs "Empty partial update ignored"
 *                                 at debug level;
 *   lookup_field_name             names a field in the protocol log; NULL,
 *                                 or a NULL result, uses the identifier.
 *                                 The text it returns must stay valid until
 *                                 it returns to the decoder, which copies it.
 * A callback must not destroy the decoder nor decode with it. */
typedef struct vu_decoder_callbacks {
  /* The field's identifier, as given. */
  void (*on_field_id)(vu_decoder* decoder, void* user_data, const char* id, size_t length);
  /* A full value. */
  void (*on_field_value)(vu_decoder* decoder, void* user_data, const unsigned char* data,
                         size_t length);
  /* One piece of a partial update. */
  void (*on_field_partial_update)(vu_decoder* decoder, void* user_data, const unsigned char* data,
                                  uint32_t position, size_t length);
  /* A partial update without pieces. */
  void (*on_field_empty_partial_update)(vu_decoder* decoder, void* user_data);
  /* The name the protocol log shows for an identifier, or NULL. */
  const char* (*lookup_field_name)(vu_decoder* decoder, void* user_data, const char* id,
                                   size_t length, size_t* name_length);
} vu_decoder_callbacks;

/* The callbacks are copied; protocol logging starts disabled. */
VELLINEUTILS_API vu_status vu_decoder_create(const vu_decoder_callbacks* callbacks, void* user_data,
                                             vu_decoder** decoder, vu_error* error);
VELLINEUTILS_API void vu_decoder_destroy(vu_decoder* decoder);

/* Decodes the bytes as one insert message and delivers its events before it
 * returns. *decoded is 1 when no decode error came and
 * vu_decoder_abort_parsing was not called; events delivered before a decode
 * error stand. A message without GS or FS is no error. Called from one of
 * the decoder's own events, it decodes nothing and *decoded is 0. */
VELLINEUTILS_API vu_status vu_decoder_parse_insert(vu_decoder* decoder, const vu_parser* parser,
                                                   const unsigned char* data, size_t length,
                                                   int* decoded, vu_error* error);

/* From inside an event: no further event in this decode, whose result is 0.
 * With protocol logging on the decode still runs to the end of the message
 * so that the log is complete. */
VELLINEUTILS_API void vu_decoder_abort_parsing(vu_decoder* decoder);

/* Switches the protocol log on or off. A decode that starts with logging on
 * empties the text first. A switch made from one of the decoder's events
 * applies from the next step that the decode logs (an event is logged after
 * its callback returns, a field's value only after its name) and empties
 * nothing: switched on inside a decode, the text holds what the last logged
 * decode left, then what this decode logs from that step on. */
VELLINEUTILS_API void vu_decoder_enable_protocol_logging(vu_decoder* decoder, int enable);

/* The protocol log, zero-terminated, *length bytes (length may be NULL): for
 * each field logged CR LF, four spaces, its name, " = " and "[value]",
 * "[position,[data]]" per piece, or "[]". After a decode that ran with
 * logging on from its start, that decode's fields. The empty text while
 * logging is off. Valid until the next vu_decoder_parse_insert or
 * vu_decoder_destroy on this decoder. */
VELLINEUTILS_API const char* vu_decoder_get_protocol_logs(vu_decoder* decoder, size_t* length);

/* ---- Insert encoder ---------------------------------------------------- */

/* An encoder writes insert messages that a decoder with the same parser
 * decodes to exactly the fields they were built from. A message is built in
 * order: vu_encoder_begin_insert, one call per field, vu_encoder_end_insert.
 * Whatever the format cannot carry is refused with VU_ERROR_REFUSED, a
 * message naming the header or field, and a reason from
 * vu_encoder_get_refusal; the message is left as it was before the call.
 * Values are compressed with repeat sequences wherever that is shorter,
 * unless switched off. One encoder is used by one thread at a time. */
typedef struct vu_encoder vu_encoder;

/* Reasons for a refusal; the values are stable. */
enum {
  VU_REFUSAL_NONE = 0,
  VU_REFUSAL_SEPARATOR_IN_HEADER = 1, /* FS, GS, RS or US */
  VU_REFUSAL_SEPARATOR_IN_FIELD_ID = 2,
  VU_REFUSAL_SEPARATOR_IN_VALUE = 3,
  VU_REFUSAL_VALUE_READ_AS_PARTIAL_UPDATE = 4, /* a full value holding a position sequence */
  VU_REFUSAL_SEQUENCE_IN_DATA = 5,             /* a sequence the decoder would act on */
  VU_REFUSAL_HEADER_TOO_LONG = 6,              /* over 31 bytes */
  VU_REFUSAL_FIELD_ID_TOO_LONG = 7,            /* over 111 bytes */
  VU_REFUSAL_VALUE_TOO_LONG = 8,               /* over 479 bytes as written */
  VU_REFUSAL_POSITION_OUT_OF_RANGE = 9,        /* over 99 */
  VU_REFUSAL_EMPTY_PIECE = 10,
  VU_REFUSAL_DIALECT_CANNOT_CARRY = 11, /* control bytes unfit for partial updates */
  VU_REFUSAL_NO_FIELD = 12,             /* vu_encoder_end_insert before any field */
  VU_REFUSAL_NO_INSERT_BEGUN = 13
};

/* One piece of a partial update: `length` bytes at `data` for `position`. */
typedef struct vu_piece {
  uint32_t position;         /* where the piece goes */
  const unsigned char* data; /* its bytes */
  size_t length;             /* the number of bytes */
} vu_piece;

/* Encodes for the dialect of `parser` (copied: later changes to it do not
 * matter); compression on. */
VELLINEUTILS_API vu_status vu_encoder_create(const vu_parser* parser, vu_encoder** encoder,
                                             vu_error* error);
VELLINEUTILS_API void vu_encoder_destroy(vu_encoder* encoder);

VELLINEUTILS_API void vu_encoder_set_compression(vu_encoder* encoder, int compress);
VELLINEUTILS_API int vu_encoder_get_compression(const vu_encoder* encoder);

/* Discards the message so far and starts a new one with its header; refused
 * (a separator in the header, or over 31 bytes), it changes nothing. */
VELLINEUTILS_API vu_status vu_encoder_begin_insert(vu_encoder* encoder, const char* header,
                                                   size_t length, vu_error* error);

/* A field with a full value; an empty value reads back as the one byte 0. */
VELLINEUTILS_API vu_status vu_encoder_add_field_value(vu_encoder* encoder, const char* id,
                                                      size_t id_length, const unsigned char* data,
                                                      size_t length, vu_error* error);

/* A field with a partial update of `count` pieces, in the order given; with
 * no pieces, an empty partial update. */
VELLINEUTILS_API vu_status vu_encoder_add_field_partial_update(vu_encoder* encoder, const char* id,
                                                               size_t id_length,
                                                               const vu_piece* pieces, size_t count,
                                                               vu_error* error);

/* Ends the message with FS. */
VELLINEUTILS_API vu_status vu_encoder_end_insert(vu_encoder* encoder, vu_error* error);

/* The message so far, complete after vu_encoder_end_insert: *length bytes,
 * valid until the next call on this encoder other than the _get ones. */
VELLINEUTILS_API const unsigned char* vu_encoder_get_data(const vu_encoder* encoder,
                                                          size_t* length);

/* The reason of the last refusal; VU_REFUSAL_NONE after a call that
 * succeeded. */
VELLINEUTILS_API int vu_encoder_get_refusal(const vu_encoder* encoder);

/* ---- Page row update --------------------------------------------------- */

/* The cheapest update of a page row: nothing, the full row, or pieces of it,
 * whichever an encoder writes in the fewest bytes. Positions count columns
 * from 1: the piece at position n holds the new row from its n-th
 * character. One object is used by one thread at a time. */
typedef struct vu_page_row_update vu_page_row_update;

enum { VU_ROW_UNCHANGED = 0, VU_ROW_FULL = 1, VU_ROW_PIECES = 2 };

/* `length` characters of the new row from column `position`. */
typedef struct vu_page_row_piece {
  uint32_t position; /* the column the piece starts at, from 1 */
  uint32_t length;   /* the number of characters */
} vu_page_row_piece;

VELLINEUTILS_API vu_status vu_page_row_update_create(vu_page_row_update** update, vu_error* error);
VELLINEUTILS_API void vu_page_row_update_destroy(vu_page_row_update* update);

/* Chooses the update from the old row to the new one with the costs of
 * `encoder` (its dialect and compression); pieces only when pieces_allowed
 * (the field may be updated partially). *kind receives a VU_ROW_ value. */
VELLINEUTILS_API vu_status vu_page_row_update_choose(
    vu_page_row_update* update, const vu_encoder* encoder, const unsigned char* old_row,
    size_t old_length, const unsigned char* new_row, size_t new_length, int pieces_allowed,
    int* kind, vu_error* error);

/* The pieces of the last choice in column order (none unless VU_ROW_PIECES),
 * *count of them, valid until the next choice or destruction; and the bytes
 * the value takes as written (0 when unchanged). */
VELLINEUTILS_API const vu_page_row_piece* vu_page_row_update_get_pieces(
    const vu_page_row_update* update, size_t* count);
VELLINEUTILS_API uint32_t vu_page_row_update_get_cost(const vu_page_row_update* update);

/* Adds the last choice to the encoder's message as the field `id`: nothing
 * when unchanged, else a full value or pieces of `new_row`, the row that was
 * given to the choice. */
VELLINEUTILS_API vu_status vu_encoder_add_page_row_update(vu_encoder* encoder, const char* id,
                                                          size_t id_length,
                                                          const vu_page_row_update* update,
                                                          const unsigned char* new_row,
                                                          size_t new_length, vu_error* error);

/* ---- Page and record images ------------------------------------------ */

/* A page as its subscribers see it: rows of one width, each set by a full
 * value (a shorter one followed by spaces) or written by the pieces of a
 * partial update, placed as vu_page_row_update places them (position n at
 * the n-th column, position 0 at the first). Bytes past a row's end are cut,
 * never written elsewhere. Rows are numbered from 1; every row starts as
 * spaces. One image is used by one thread at a time. */
typedef struct vu_page_image vu_page_image;

/* What applying an update did; the values are stable. */
enum {
  VU_APPLIED = 0,     /* the update fit in its row */
  VU_APPLIED_CUT = 1, /* bytes past the row's end were dropped, the rest written */
  VU_NO_SUCH_ROW = 2  /* the image holds no such row: nothing changed */
};

/* `rows` rows of `width` spaces. */
VELLINEUTILS_API vu_status vu_page_image_create(uint32_t width, uint32_t rows,
                                                vu_page_image** image, vu_error* error);
/* Rows of `width`, as many as the highest row number of the dictionary's
 * page fields of that width (none when it holds none). */
VELLINEUTILS_API vu_status vu_page_image_create_for_width(const vu_dictionary* dictionary,
                                                          uint32_t width, vu_page_image** image,
                                                          vu_error* error);
VELLINEUTILS_API void vu_page_image_destroy(vu_page_image* image);

VELLINEUTILS_API uint32_t vu_page_image_get_width(const vu_page_image* image);
VELLINEUTILS_API uint32_t vu_page_image_get_row_count(const vu_page_image* image);

/* The width bytes of row `row`, valid until the image changes or is
 * destroyed; NULL for a row the image does not hold. */
VELLINEUTILS_API const unsigned char* vu_page_image_get_row(const vu_page_image* image,
                                                            uint32_t row);

/* Sets a row to a full value; *applied receives a VU_APPLIED value. */
VELLINEUTILS_API vu_status vu_page_image_set_row(vu_page_image* image, uint32_t row,
                                                 const unsigned char* data, size_t length,
                                                 int* applied, vu_error* error);

/* Writes the `count` pieces into a row in the order given (none change
 * nothing); *applied is VU_APPLIED_CUT when any piece was cut. */
VELLINEUTILS_API vu_status vu_page_image_apply_pieces(vu_page_image* image, uint32_t row,
                                                      const vu_piece* pieces, size_t count,
                                                      int* applied, vu_error* error);

/* Every row back to spaces. */
VELLINEUTILS_API void vu_page_image_clear(vu_page_image* image);

/* A record as a subscriber's cache holds it: the latest value of every field
 * of one record. Identifiers are resolved by the dictionary (a name, or the
 * FID in decimal: "ROW64_3" and "217" are one field); one that resolves to
 * no FID is a field of its own. Rows of a page are held in a page image of
 * the width of the first page field updated, and such a field's value is
 * its row. Other fields take the decoder's events as they are: a full value
 * replaces the value (the decoder's empty value, the one byte 0, empties
 * it), a piece replaces the value's bytes from its column, spaces filling
 * any gap, and an empty partial update changes nothing. The dictionary must
 * stay while the image is used. One image is used by one thread at a
 * time. */
typedef struct vu_record_image vu_record_image;

/* One field as the image holds it; the pointers are valid until the next
 * change to the image or its destruction. */
typedef struct vu_record_field {
  int32_t fid;    /* 0 when the identifier resolves to none */
  const char* id; /* the identifier of its first update */
  size_t id_length;
  const unsigned char* value; /* the latest value; a row field's row */
  size_t value_length;
  uint32_t row; /* its row in the record's page, or 0 */
} vu_record_field;

VELLINEUTILS_API vu_status vu_record_image_create(const vu_dictionary* dictionary,
                                                  vu_record_image** image, vu_error* error);
VELLINEUTILS_API void vu_record_image_destroy(vu_record_image* image);

/* Decodes the bytes as one insert message and applies its fields in order;
 * the header is not read (give each record the messages whose header names
 * it). *decoded is 1 when the message decoded; after a decode error the
 * fields applied before it stand. */
VELLINEUTILS_API vu_status vu_record_image_apply_insert(vu_record_image* image,
                                                        const vu_parser* parser,
                                                        const unsigned char* data, size_t length,
                                                        int* decoded, vu_error* error);

/* One field's full value, or its partial update of `count` pieces (none: an
 * empty partial update); *applied receives a VU_APPLIED value. */
VELLINEUTILS_API vu_status vu_record_image_apply_value(vu_record_image* image, const char* id,
                                                       size_t id_length, const unsigned char* data,
                                                       size_t length, int* applied,
                                                       vu_error* error);
VELLINEUTILS_API vu_status vu_record_image_apply_pieces(vu_record_image* image, const char* id,
                                                        size_t id_length, const vu_piece* pieces,
                                                        size_t count, int* applied,
                                                        vu_error* error);

/* The number of fields; the field at `index` (0 to count - 1) in the order
 * of their first update, VU_ERROR_ARGUMENT past the last. */
VELLINEUTILS_API size_t vu_record_image_get_field_count(const vu_record_image* image);
VELLINEUTILS_API vu_status vu_record_image_get_field(const vu_record_image* image, size_t index,
                                                     vu_record_field* field, vu_error* error);
/* The field that `id` resolves to: *found 1 and the field stored, or *found
 * 0 while it has no value. */
VELLINEUTILS_API vu_status vu_record_image_find_field(const vu_record_image* image, const char* id,
                                                      size_t id_length, int* found,
                                                      vu_record_field* field, vu_error* error);

/* The record's page, valid while the image is; NULL while no row field has
 * been updated. */
VELLINEUTILS_API const vu_page_image* vu_record_image_get_page(const vu_record_image* image);

/* The full values and pieces cut at a row's end since the image was made. */
VELLINEUTILS_API uint64_t vu_record_image_get_cut_count(const vu_record_image* image);

/* ---- Insert checker ---------------------------------------------------- */

/* Finds the problems of the fields of one insert, against the dictionary
 * and the partial-update list that the process holds: from a message's
 * bytes, from a decoder's events, or beside an encoder from the fields it
 * is given. A field's problems come in this order:
 *   VU_CHECK_NOT_IN_DICTIONARY  no field of that identifier (a name, or
 *                               else an FID in decimal: an optional '-' and
 *                               digits); nothing more is judged of it
 *   VU_CHECK_INVALID_VALUE      a full value that vu_is_valid_value rejects
 *                               for the field's type: with its code, and as
 *                               explanation the validator's lines joined by
 *                               single spaces (never withheld by the
 *                               throttle)
 *   VU_CHECK_TOO_LONG           a full value longer than the field's length,
 *                               or a piece that runs past it (length 0: no
 *                               limit)
 *   VU_CHECK_NOT_PARTIAL        a partial update (also an empty one) of a
 *                               field not in the list, before its pieces'
 *   VU_CHECK_SANITIZER          a value or piece of a page field that
 *                               vu_sanitize_quarn_row would change, with
 *                               what it would become as explanation
 * vu_check_insert also judges the message's bytes (no field but where said):
 *   VU_CHECK_UNDECODABLE_PARTIAL a partial update with data before its
 *                               first position, which the decoder drops
 *                               (of that field, in its place)
 *   VU_CHECK_DECODE_ERROR       bytes that the decoder rejects: "decode
 *                               error in the identifier at byte 14", with
 *                               the reason as explanation ("RS in the
 *                               identifier"); of the field it stopped in,
 *                               for an identifier only its place
 *   VU_CHECK_MESSAGE_START      a GS where a field was expected, in a
 *                               message that decodes (an FS lost before it)
 *   VU_CHECK_TRUNCATED          the bytes end before the message's FS
 * Pieces are judged each for too long and the sanitizer, not by type;
 * positions count columns from 1 and position 0 is column 1 too. Texts say
 * what is wrong in words, such as "the value [101.25] is invalid for PRICE"
 * or "the piece at position 60 with 6 bytes runs past the field's length
 * 64"; texts and explanations are printable: inside them a backslash of the
 * value shows as \\ and a byte outside 0x20-0x7E as \xNN.
 *
 * Each problem of vu_check_insert has a place (vu_check_problem_offset):
 * the first byte of the field's value for a field's problem, the byte at
 * which the decoder stopped for a decode error, the inner GS for a message
 * start, the message's GS when truncated; problems of fields given through
 * the other calls have none (VU_NO_OFFSET).
 *
 * Memory is bounded whatever an insert holds: a checker keeps the first
 * VU_CHECK_MOST_KEPT_PROBLEMS problems of an insert and counts the rest
 * (vu_check_problems_found), or hands each to a callback as it is found
 * and keeps none (vu_checker_set_problem_callback).
 *
 * Checking logs nothing but the decoder's own line for a partial update it
 * cannot read, unless vu_checker_set_sanitizer_warnings asks for
 * the sanitizer's warnings (logged as sanitizing the value would, once per
 * process each, naming the insert's header). One checker is used by one
 * thread at a time; different checkers may check at once, while nothing
 * re-reads the partial-update list. */
typedef struct vu_checker vu_checker;

/* The kinds of problem; the values are stable. */
enum {
  VU_CHECK_NOT_IN_DICTIONARY = 0,
  VU_CHECK_INVALID_VALUE = 1,
  VU_CHECK_TOO_LONG = 2,
  VU_CHECK_NOT_PARTIAL = 3,
  VU_CHECK_SANITIZER = 4,
  VU_CHECK_DECODE_ERROR = 5,
  VU_CHECK_UNDECODABLE_PARTIAL = 6,
  VU_CHECK_MESSAGE_START = 7,
  VU_CHECK_TRUNCATED = 8
};

/* The place of a problem that has none. */
#define VU_NO_OFFSET SIZE_MAX
/* The problems of one insert that a checker keeps. */
#define VU_CHECK_MOST_KEPT_PROBLEMS 1000

/* One problem. The pointers stay valid until
 * the next call on the checker other than vu_check_problem_count,
 * vu_check_get_problem, vu_check_problem_offset and
 * vu_check_problems_found, or its destruction; texts are not zero-terminated
 * unless said so. */
typedef struct vu_check_problem {
  uint32_t field; /* the field's place in the insert, from 1; 0 for none */
  const char* id; /* the field's identifier as given; empty for none */
  size_t id_length;
  int held;         /* 1 when the dictionary holds the field, else 0 */
  int32_t fid;      /* the field's FID when held, else 0 */
  const char* name; /* the field's name when held, else empty */
  size_t name_length;
  int kind;              /* a VU_CHECK_ value */
  const char* kind_name; /* "not_in_dictionary", "invalid_value", "too_long", "not_partial",
                               "sanitizer", "decode_error", "undecodable_partial",
                               "message_start" or "truncated"; static, zero-terminated */
  int has_code;          /* 1 for VU_CHECK_INVALID_VALUE, else 0 */
  int code;              /* the validator's error code when has_code, else 0 */
  const char* text;      /* what is wrong, in words */
  size_t text_length;
  const char* explanation; /* why; explanation_length 0 when there is none */
  size_t explanation_length;
} vu_check_problem;

/* A checker of the dictionary and the partial-update list that the process
 * holds; the first checker (or other first use) reads their files. The
 * errors of vu_dictionary_instance and vu_partial_list_instance (the
 * dictionary's first) give no checker. No problems yet, no page name. */
VELLINEUTILS_API vu_status vu_checker_create(vu_checker** checker, vu_error* error);
VELLINEUTILS_API void vu_checker_destroy(vu_checker* checker);

/* Whether judging a page field logs the sanitizer's warnings; off at first. */
VELLINEUTILS_API void vu_checker_set_sanitizer_warnings(vu_checker* checker, int log);

/* Starts an insert: forgets the problems so far and takes `header` as the
 * page's name; fields are numbered from 1 again. */
VELLINEUTILS_API vu_status vu_check_begin_insert(vu_checker* checker, const char* header,
                                                 size_t length, vu_error* error);

/* A whole field as vu_encoder_add_field_value and
 * vu_encoder_add_field_partial_update take it (no pieces: an empty partial
 * update), judged and its problems added: call each beside the encoder's.
 * Values and pieces are judged as given. */
VELLINEUTILS_API vu_status vu_check_add_field_value(vu_checker* checker, const char* id,
                                                    size_t id_length, const unsigned char* data,
                                                    size_t length, vu_error* error);
VELLINEUTILS_API vu_status vu_check_add_field_partial_update(vu_checker* checker, const char* id,
                                                             size_t id_length,
                                                             const vu_piece* pieces, size_t count,
                                                             vu_error* error);

/* The fields as a decoder's callbacks receive them, so that a client's
 * decoder can hand them on: vu_check_field_id starts a field and judges its
 * identifier; the others judge what it holds (the first piece of a field,
 * or an empty partial update, also asks the partial-update list). Values
 * are judged as given: pass the decoder's single zero byte for an empty
 * value as length 0. */
VELLINEUTILS_API vu_status vu_check_field_id(vu_checker* checker, const char* id, size_t id_length,
                                             vu_error* error);
VELLINEUTILS_API vu_status vu_check_field_value(vu_checker* checker, const unsigned char* data,
                                                size_t length, vu_error* error);
VELLINEUTILS_API vu_status vu_check_field_piece(vu_checker* checker, uint32_t position,
                                                const unsigned char* data, size_t length,
                                                vu_error* error);
VELLINEUTILS_API vu_status vu_check_field_empty_partial_update(vu_checker* checker,
                                                               vu_error* error);

/* Decodes `length` bytes as one insert message with `parser` and judges it:
 * as vu_check_begin_insert with its header, then its fields as the decoder
 * delivers them, an empty value (the decoder's single zero byte) as empty,
 * then the bytes (decode error, message start, truncated). *decoded
 * receives the decoder's result. Places count from `message`. */
VELLINEUTILS_API vu_status vu_check_insert(vu_checker* checker, const vu_parser* parser,
                                           const unsigned char* message, size_t length,
                                           int* decoded, vu_error* error);

/* vu_check_insert for a message that stands at offset `base` of a larger
 * input (a stream, a connection): every place, and every byte that a text
 * names, counts from that input's start. */
VELLINEUTILS_API vu_status vu_check_insert_at(vu_checker* checker, const vu_parser* parser,
                                              const unsigned char* message, size_t length,
                                              size_t base, int* decoded, vu_error* error);

/* The number of problems since the insert began (0 for a NULL checker). */
VELLINEUTILS_API size_t vu_check_problem_count(const vu_checker* checker);
/* Problem `index` (from 0) into *problem; VU_ERROR_ARGUMENT past the last. */
VELLINEUTILS_API vu_status vu_check_get_problem(const vu_checker* checker, size_t index,
                                                vu_check_problem* problem, vu_error* error);
/* The place of problem `index` into *offset: a byte offset, or VU_NO_OFFSET
 * for none; VU_ERROR_ARGUMENT past the last. */
VELLINEUTILS_API vu_status vu_check_problem_offset(const vu_checker* checker, size_t index,
                                                   size_t* offset, vu_error* error);
/* Every problem found since the insert began, kept or not (0 for a NULL
 * checker): more than vu_check_problem_count when some were not kept. */
VELLINEUTILS_API size_t vu_check_problems_found(const vu_checker* checker);

/* Takes each problem as it is found, with its place (VU_NO_OFFSET for
 * none); `problem` and its texts are valid during the call only. The
 * callback must not call the checker. */
typedef void (*vu_check_problem_callback)(void* context, const vu_check_problem* problem,
                                          size_t offset);
/* Hands every problem found from now on to `callback` with `context`, in
 * place of keeping it; a NULL callback keeps them again. */
VELLINEUTILS_API vu_status vu_checker_set_problem_callback(vu_checker* checker,
                                                           vu_check_problem_callback callback,
                                                           void* context, vu_error* error);

/* ---- Page row sanitizer ------------------------------------------------ */

/* Makes a row of a 64x14 page fit the page character set, in place: lower-case
 * letters become upper-case, every byte outside 0x20 to 0x60 and '~' becomes
 * '?'. *changed is 1 when a byte was changed. The first row of the process
 * that needs each kind of change logs one warning naming `page`. */
VELLINEUTILS_API vu_status vu_sanitize_quarn_row(char* row, size_t length, const char* page,
                                                 size_t page_length, int* changed, vu_error* error);

/* ---- Decoding and validating in bulk ------------------------------------ */

/* For callers that pay for every call across the interface (other
 * languages' foreign-function interfaces): one call decodes every message
 * of a stretch of input into flat records, one checks many inserts, and one
 * validates many values. */

/* What vu_decoder_decode_records decoded: arrays of messages, their fields
 * and the pieces of their partial updates, whose texts are [start, end)
 * ranges of bytes in `text`. Every member is a uint32_t, so that a caller
 * may read each array as one of 32-bit numbers. */

/* One message. Its place in the data given runs from the byte after the
 * previous message (its prefix before GS included) up to and including its
 * FS. error_section is VU_SECTION_NONE, or the section of a decode error:
 * error_offset is then the byte, counted from the message's offset, at which
 * the decoder stopped, and the reason says why ("longer than 479 bytes", "RS
 * in the identifier"); vu_section_name names the section. The protocol log
 * is the empty range while logging is off. */
typedef struct vu_decoded_message {
  uint32_t flags;        /* VU_MESSAGE_ flags */
  uint32_t offset;       /* the message's first byte in the data */
  uint32_t length;       /* its length in bytes */
  uint32_t header_start; /* the header, its US bytes left out */
  uint32_t header_end;
  uint32_t first_field;   /* its fields: [first_field, end_field) of the fields */
  uint32_t end_field;     /* one past its last field */
  uint32_t error_section; /* the section of a decode error: a VU_SECTION_ value */
  uint32_t error_offset;  /* the byte of a decode error, from offset */
  uint32_t reason_start;  /* the reason of a decode error: a range of the text */
  uint32_t reason_end;
  uint32_t log_start; /* the protocol log: a range of the text */
  uint32_t log_end;
} vu_decoded_message;

enum {
  VU_MESSAGE_DECODED = 1,    /* no decode error and no abort */
  VU_MESSAGE_COMPLETE = 2,   /* the message ends with its FS */
  VU_MESSAGE_ONLY_VALUES = 4 /* every field a VU_FIELD_VALUE, no error, no log */
};

enum {
  VU_SECTION_NONE = 0,
  VU_SECTION_HEADER = 1,
  VU_SECTION_IDENTIFIER = 2,
  VU_SECTION_VALUE = 3
};

/* One field: its identifier, and exactly one of a full value (repeat
 * sequences expanded; an empty value is the one byte 0), pieces, or an empty
 * partial update, as the decoder's events give them; VU_FIELD_NO_VALUE for
 * a field whose value the decode did not reach (a decode error, or data that
 * ends before the FS). */
typedef struct vu_decoded_field {
  uint32_t kind;     /* a VU_FIELD_ value */
  uint32_t id_start; /* the identifier: a range of the text */
  uint32_t id_end;
  uint32_t value_start; /* VU_FIELD_VALUE: the value; otherwise an empty range */
  uint32_t value_end;
  uint32_t first_piece; /* VU_FIELD_PIECES: [first_piece, end_piece) */
  uint32_t end_piece;   /* one past its last piece */
} vu_decoded_field;

enum {
  VU_FIELD_VALUE = 0,
  VU_FIELD_PIECES = 1,
  VU_FIELD_EMPTY_PARTIAL_UPDATE = 2,
  VU_FIELD_NO_VALUE = 3
};

/* One piece of a partial update, in message order. */
typedef struct vu_decoded_piece {
  uint32_t position; /* where the piece goes */
  uint32_t start;    /* its data: a range of the text */
  uint32_t end;      /* one past its end */
} vu_decoded_piece;

/* The arrays of one vu_decoder_decode_records call, valid until the
 * decoder's next decode or its destruction. */
typedef struct vu_decode_records {
  const vu_decoded_message* messages; /* the messages decoded */
  size_t message_count;
  const vu_decoded_field* fields; /* their fields */
  size_t field_count;
  const vu_decoded_piece* pieces; /* the fields' pieces */
  size_t piece_count;
  const unsigned char* text; /* the bytes the ranges point into */
  size_t text_length;
  size_t consumed; /* bytes of the data that the messages took */
  /* The same texts joined, for a caller that splits them in one step: the
   * headers of the messages joined by US, the identifiers of the fields
   * joined by US, and the full values of the fields (an empty text for a
   * field without one) joined by RS; values_joined is 0, and the values'
   * text empty, when a value holds an RS. */
  const unsigned char* headers;
  size_t headers_length;
  const unsigned char* ids;
  size_t ids_length;
  const unsigned char* values;
  size_t values_length;
  int values_joined;
} vu_decode_records;

/* Decodes the messages that `data` holds, one after the other, cut as the
 * library's splitter cuts a stream: a message runs from the byte after the
 * previous one (its prefix) to the first FS after its GS. Stops before a message whose FS
 * is not in the data, or after max_messages messages (0: no limit); with
 * `final` the rest of the data, if it holds a GS, is one more message that is
 * not complete, and bytes without a GS are consumed. The decoder's events
 * are not called; its protocol logging and lookup_field_name apply. A caller
 * feeding a stream keeps the bytes after `consumed` and calls again with
 * more. */
VELLINEUTILS_API vu_status vu_decoder_decode_records(vu_decoder* decoder, const vu_parser* parser,
                                                     const unsigned char* data, size_t length,
                                                     int final, size_t max_messages,
                                                     vu_decode_records* result, vu_error* error);

/* Where the messages and fields of the last vu_decoder_decode_records call
 * stand in the data given to it, one place per message and per field, in
 * the order of its records. Offsets count from the data's first byte;
 * VU_NO_PLACE stands for none. */
#define VU_NO_PLACE UINT32_MAX

/* Where a message stands in the data. */
typedef struct vu_message_place {
  uint32_t gs_offset;       /* its GS */
  uint32_t inner_gs_offset; /* the first GS after it before its end, where a field
                               was expected (most often an FS was lost); VU_NO_PLACE */
  uint32_t header_offset;   /* the header's raw bytes, its US bytes among them */
  uint32_t header_length;
} vu_message_place;

/* A field's identifier and raw value: the bytes after the value's last US
 * or GS, before its repeat sequences are expanded. So the raw length tells
 * an empty value (0) from a value of the one byte 0 (1), which the records
 * give alike. For VU_FIELD_NO_VALUE the raw value is what came of it. */
typedef struct vu_field_place {
  uint32_t id_offset; /* the identifier's first byte */
  uint32_t id_length;
  uint32_t value_offset; /* the raw value's first byte */
  uint32_t value_length;
} vu_field_place;

/* The places of one vu_decoder_decode_records call, valid as its records are. */
typedef struct vu_decode_places {
  const vu_message_place* messages; /* message_count of the records */
  size_t message_count;
  const vu_field_place* fields; /* field_count of the records */
  size_t field_count;
} vu_decode_places;

/* The places of the last vu_decoder_decode_records call on `decoder`, valid
 * as long as its records. */
VELLINEUTILS_API vu_status vu_decoder_get_places(const vu_decoder* decoder,
                                                 vu_decode_places* places, vu_error* error);

/* Following a stream's message ends as its bytes arrive, for a caller that
 * holds the bytes until whole messages are there: each byte is looked at
 * once, however the stream is cut. Messages are cut as
 * vu_decoder_decode_records cuts them. One splitter follows one stream and
 * is used by one thread at a time. */
typedef struct vu_splitter vu_splitter;

VELLINEUTILS_API vu_status vu_splitter_create(vu_splitter** splitter, vu_error* error);
VELLINEUTILS_API void vu_splitter_destroy(vu_splitter* splitter);

/* Takes the next `length` bytes of the stream (they follow those given
 * before) and sets *complete_end to the offset in the stream, counted from
 * its first byte, one past the FS of the last message that has ended so
 * far: 0 while none has. *open_gs is 1 when a message has begun after it (a
 * GS has come), else 0. */
VELLINEUTILS_API vu_status vu_splitter_feed(vu_splitter* splitter, const unsigned char* data,
                                            size_t length, size_t* complete_end, int* open_gs,
                                            vu_error* error);

/* Starts afresh: the next bytes begin a new stream at offset 0. */
VELLINEUTILS_API void vu_splitter_reset(vu_splitter* splitter);

/* Checks the messages that `data` holds, cut as vu_decoder_decode_records
 * cuts them (with `final` the rest that holds a GS is one more message), each
 * as vu_check_insert checks it, in order up to and including the first that
 * does not decode or has a problem: *checked receives the number of messages
 * checked, and the checker holds the problems of the last, so that a caller
 * takes them as after vu_check_insert (their places count from `data`; with
 * a callback, it has had them). *consumed receives the bytes that the
 * checked messages took (all of them, with `final`, when no message is left).
 * A caller checking a stream calls again from there. */
VELLINEUTILS_API vu_status vu_check_inserts(vu_checker* checker, const vu_parser* parser,
                                            const unsigned char* data, size_t length, int final,
                                            size_t* checked, size_t* consumed, vu_error* error);

/* The code of vu_is_valid_value as the result: 0 for a valid value, the
 * error code (never 0) for an invalid one; -1 for a null value with a length
 * other than 0. Logs as vu_is_valid_value does. */
VELLINEUTILS_API int vu_value_error_code(const char* value, size_t length, int type);
VELLINEUTILS_API int vu_value_error_code_w(const uint16_t* value, size_t length, int type);

/* Validates `count` values, the i-th of lengths[i] bytes following the one
 * before it in `values` and checked by types[i] as vu_is_valid_value does,
 * in order up to the first invalid one: *index receives its index (count
 * when all are valid) and *error_code its code (0 when all are valid). Only
 * that value's rejection is logged, so a caller that wants its explanation
 * finds it as the last line logged by the call. */
VELLINEUTILS_API vu_status vu_find_invalid_value(const char* values, const uint32_t* lengths,
                                                 const int32_t* types, size_t count, size_t* index,
                                                 int* error_code, vu_error* error);

#ifdef __cplusplus
}
#endif

#endif /* VELLINEUTILS_VELLINEUTILS_C_H_ */
