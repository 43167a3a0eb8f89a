/* A Wireshark dissector for Velline insert messages on TCP, over the library's
 * C interface: the library cuts the stream into messages, decodes and checks
 * them; this file only shows what it finds. */
#define WS_BUILD_DLL
#include <stdlib.h>
#include <string.h>

#include <epan/conversation.h>
#include <epan/dissectors/packet-tcp.h>
#include <epan/expert.h>
#include <epan/packet.h>
#include <epan/prefs-int.h>
#include <epan/prefs.h>
#include <epan/proto_data.h>
#include <epan/tap.h>
#include <wireshark.h>
#include <wsutil/report_message.h>

#include "vellineutils/vellineutils_c.h"

WS_DLL_PUBLIC_DEF const gchar plugin_version[] = VELLINE_PLUGIN_VERSION;
WS_DLL_PUBLIC_DEF const int plugin_want_major = WIRESHARK_VERSION_MAJOR;
WS_DLL_PUBLIC_DEF const int plugin_want_minor = WIRESHARK_VERSION_MINOR;
WS_DLL_PUBLIC void plugin_register(void);

/* Bytes of one connection held back while no message in them is complete;
 * past this the rest is shown as a message cut short, so that a stream
 * without FS cannot grow the reassembly without bound. */
#define VELLINE_MAX_PENDING (1024 * 1024)

#define VELLINE_DEFAULT_CONTROL_BYTES "9B,1B,5B,60,62"

static int proto_velline = -1;

static int hf_prefix = -1;
static int hf_record = -1;
static int hf_field = -1;
static int hf_id = -1;
static int hf_fid = -1;
static int hf_name = -1;
static int hf_type = -1;
static int hf_value = -1;
static int hf_piece_item = -1;
static int hf_position = -1;
static int hf_piece = -1;
static int hf_empty_partial_update = -1;
static int hf_problem = -1;
static int hf_kind = -1;
static int hf_code = -1;
static int hf_explanation = -1;
static int hf_decode_error = -1;

static gint ett_message = -1;
static gint ett_field = -1;
static gint ett_piece = -1;
static gint ett_problem = -1;

static expert_field ei_not_in_dictionary = EI_INIT;
static expert_field ei_invalid_value = EI_INIT;
static expert_field ei_too_long = EI_INIT;
static expert_field ei_not_partial = EI_INIT;
static expert_field ei_sanitizer = EI_INIT;
static expert_field ei_decode_error = EI_INIT;
static expert_field ei_truncated = EI_INIT;
static expert_field ei_message_start = EI_INIT;
static expert_field ei_undecodable_partial = EI_INIT;
static expert_field ei_other_problem = EI_INIT;
static expert_field ei_library = EI_INIT;
static expert_field ei_library_log = EI_INIT;

static dissector_handle_t velline_handle;

/* Preferences. */
static const char* pref_dictionary_dir = "";
static const char* pref_control_bytes = VELLINE_DEFAULT_CONTROL_BYTES;
static gboolean pref_one_byte_csi = FALSE;
static gboolean pref_check = TRUE;

/* The library's objects, made when the preferences are applied. */
static vu_parser* velline_parser;
static vu_decoder* velline_decoder;
static vu_checker* velline_checker;
static const vu_dictionary* velline_dictionary;
/* The market data directory the library was set up with (once per process). */
static char* velline_directory_in_use;

/* ---- Text ------------------------------------------------------------- */

/* The bytes as the library's texts show a value (vu_printable). */
static char* velline_escape(wmem_allocator_t* scope, const unsigned char* data, size_t length) {
  size_t text_length = 0;
  vu_printable(data, length, NULL, 0, &text_length, NULL); /* the length it needs */
  char* text = (char*)wmem_alloc(scope, text_length + 1);
  text[0] = '\0';
  vu_printable(data, length, text, text_length + 1, &text_length, NULL);
  return text;
}

static char* velline_escape_range(wmem_allocator_t* scope, const vu_decode_records* records,
                                  uint32_t start, uint32_t end) {
  return velline_escape(scope, records->text + start, end - start);
}

/* ---- The library ------------------------------------------------------ */

/* The lines the library logs while a message is decoded, shown with it as
 * expert infos; NULL while no message is decoded. Dissection runs on one
 * thread. */
static GPtrArray* velline_log_lines;

static void velline_log_sink(void* user_data, int level, const char* line, size_t length) {
  (void)user_data;
  if (velline_log_lines) {
    g_ptr_array_add(velline_log_lines, g_strndup(line, length));
    return;
  }
  const enum ws_log_level ws_level = level == VU_LOG_ERROR     ? LOG_LEVEL_WARNING
                                     : level == VU_LOG_WARNING ? LOG_LEVEL_INFO
                                                               : LOG_LEVEL_DEBUG;
  ws_log("Velline", ws_level, "%.*s", (int)length, line);
}

/* The five control bytes "CSI,CSI1,CSI2,P,R" in hexadecimal, as the velline
 * tool takes them. */
static gboolean velline_parse_control_bytes(const char* text, unsigned char bytes[5]) {
  gchar** parts = g_strsplit(text ? text : "", ",", -1);
  gboolean good = g_strv_length(parts) == 5;
  for (int i = 0; good && i < 5; ++i) {
    const char* part = parts[i];
    if (part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) part += 2;
    const size_t length = strlen(part);
    good = length >= 1 && length <= 2 && g_ascii_isxdigit(part[0]) &&
           (length == 1 || g_ascii_isxdigit(part[1]));
    if (good) bytes[i] = (unsigned char)strtoul(part, NULL, 16);
  }
  g_strfreev(parts);
  return good;
}

static void velline_make_parser(void) {
  unsigned char bytes[5];
  if (!velline_parse_control_bytes(pref_control_bytes, bytes)) {
    report_failure(
        "Velline: control bytes must be five hexadecimal bytes CSI,CSI1,CSI2,P,R "
        "such as %s; using %s",
        VELLINE_DEFAULT_CONTROL_BYTES, VELLINE_DEFAULT_CONTROL_BYTES);
    velline_parse_control_bytes(VELLINE_DEFAULT_CONTROL_BYTES, bytes);
  }
  vu_parser_destroy(velline_parser);
  velline_parser = NULL;
  vu_error error;
  if (vu_parser_create(bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], &velline_parser, &error) !=
      VU_OK) {
    report_failure("Velline: %s", error.message);
    return;
  }
  vu_parser_set_use_two_byte_csi(velline_parser, !pref_one_byte_csi);
}

/* The directory of the preference, else of VELLINE_MARKET_DATA. */
static const char* velline_wanted_directory(void) {
  if (pref_dictionary_dir && *pref_dictionary_dir) return pref_dictionary_dir;
  const char* environment = g_getenv("VELLINE_MARKET_DATA");
  return environment ? environment : "";
}

/* The library reads its files from one directory for the life of the
 * process, set up at the first message dissected: a later change of the
 * preference is reported as needing a restart. */
static void velline_set_up_directory(void) {
  const char* wanted = velline_wanted_directory();
  velline_directory_in_use = g_strdup(wanted);
  vu_error error;
  if (*wanted && vu_setup(wanted, strlen(wanted), &error) != VU_OK) {
    report_failure("Velline: %s", error.message);
  }
}

/* The dictionary and the checker, read once, at the first message dissected,
 * so that a run that never meets the protocol reads no files. What went
 * wrong is reported once (the library's own lines about it are dropped):
 * without a dictionary the fields are shown by their identifiers, without a
 * checker unchecked. */
static void velline_read_dictionary(void) {
  static gboolean read;
  if (read) return;
  read = TRUE;
  velline_set_up_directory();
  GPtrArray* lines = g_ptr_array_new_with_free_func(g_free);
  velline_log_lines = lines;
  vu_error error;
  vu_status status = vu_dictionary_instance(&velline_dictionary, &error);
  if (status != VU_OK && status != VU_ERROR_FILE) velline_dictionary = NULL;
  if (velline_dictionary && status == VU_OK) {
    status = vu_checker_create(&velline_checker, &error);
  }
  velline_log_lines = NULL;
  g_ptr_array_free(lines, TRUE);
  if (!*velline_directory_in_use) {
    report_warning(
        "Velline: no market data directory: set the preference "
        "velline.dictionary_dir or the environment variable VELLINE_MARKET_DATA; "
        "fields are shown by their identifiers and not checked");
  } else if (status != VU_OK) {
    report_warning(
        "Velline: %s; fields are shown without the dictionary's records and not "
        "checked",
        error.message);
  }
}

static void velline_apply_preferences(void) {
  const char* wanted = velline_wanted_directory();
  if (velline_directory_in_use && strcmp(wanted, velline_directory_in_use) != 0) {
    report_warning(
        "Velline: the market data directory \"%s\" is read until Wireshark is "
        "restarted; restart it to read \"%s\"",
        velline_directory_in_use, wanted);
  }
  velline_make_parser();
}

/* ---- Fields ----------------------------------------------------------- */

/* The dictionary's record of an identifier, by the library's rule. */
static gboolean velline_find_field(const char* id, size_t length, vu_field* field) {
  int found = 0;
  return velline_dictionary &&
         vu_dictionary_find_field(velline_dictionary, id, length, &found, field, NULL) == VU_OK &&
         found;
}

/* A stretch of the data given. */
typedef struct velline_range {
  gint offset;
  gint length;
} velline_range;

/* What the items of one message are shown from: the decoded records and
 * their places in the data, and where the message begins in its
 * connection's data, as far as it is known. */
typedef struct velline_message_place {
  tvbuff_t* tvb;
  packet_info* pinfo;
  const vu_decode_records* records;
  const vu_decode_places* places;
  const vu_decoded_message* message;
  velline_range range;
  guint64 stream_offset;
} velline_message_place;

static velline_range velline_make_range(uint32_t offset, uint32_t length) {
  const velline_range range = {(gint)offset, (gint)length};
  return range;
}

/* From the start of the first range to the end of the second. */
static velline_range velline_span(velline_range first, velline_range last) {
  const velline_range range = {first.offset, last.offset + last.length - first.offset};
  return range;
}

static velline_range velline_field_range(const velline_message_place* place, uint32_t index,
                                         velline_range* id, velline_range* value) {
  const vu_field_place* field = &place->places->fields[index];
  *id = velline_make_range(field->id_offset, field->id_length);
  *value = field->value_offset == VU_NO_PLACE
               ? velline_make_range(field->id_offset + field->id_length, 0)
               : velline_make_range(field->value_offset, field->value_length);
  return velline_span(*id, *value);
}

static proto_item* velline_add_string(proto_tree* tree, int hf, const velline_message_place* place,
                                      velline_range range, const char* text) {
  return proto_tree_add_string(tree, hf, place->tvb, range.offset, range.length, text);
}

/* The places of the pieces in the raw value, as the parser finds them, one
 * per piece of the records; NULL when they do not match. */
static const vu_partial_update_position* velline_piece_places(const velline_message_place* place,
                                                              velline_range value, size_t count) {
  const guint8* raw = tvb_get_ptr(place->tvb, value.offset, value.length);
  vu_partial_update_position* positions =
      wmem_alloc_array(place->pinfo->pool, vu_partial_update_position, count + 1);
  size_t found = 0;
  if (vu_parser_get_partial_update_positions(velline_parser, raw, (size_t)value.length, positions,
                                             count + 1, &found, NULL) != VU_OK) {
    return NULL;
  }
  /* Data before the first position sequence is a record of its own. */
  if (found == count + 1 && positions[0].position_length == 0) return positions + 1;
  return found == count ? positions : NULL;
}

static void velline_add_pieces(proto_tree* tree, const velline_message_place* place,
                               const vu_decoded_field* field, velline_range value) {
  const vu_decode_records* records = place->records;
  const size_t count = field->end_piece - field->first_piece;
  const vu_partial_update_position* raw = velline_piece_places(place, value, count);
  for (size_t p = 0; p < count; ++p) {
    const vu_decoded_piece* piece = &records->pieces[field->first_piece + p];
    velline_range position = value, data = value;
    if (raw) {
      position = velline_make_range((uint32_t)value.offset + raw[p].position_offset,
                                    raw[p].position_length);
      data = velline_make_range((uint32_t)value.offset + raw[p].data_offset, raw[p].data_length);
    }
    char* text = velline_escape_range(place->pinfo->pool, records, piece->start, piece->end);
    const velline_range whole = velline_span(position, data);
    proto_item* item =
        proto_tree_add_none_format(tree, hf_piece_item, place->tvb, whole.offset, whole.length,
                                   "Piece at %u: [%s]", piece->position, text);
    proto_tree* piece_tree = proto_item_add_subtree(item, ett_piece);
    proto_tree_add_uint(piece_tree, hf_position, place->tvb, position.offset, position.length,
                        piece->position);
    velline_add_string(piece_tree, hf_piece, place, data, text);
  }
}

/* The item of field `index` (of the records) with its identifier, its
 * dictionary record and its value or pieces. */
static proto_tree* velline_add_field(proto_tree* tree, const velline_message_place* place,
                                     uint32_t index) {
  const vu_decode_records* records = place->records;
  const vu_decoded_field* field = &records->fields[index];
  wmem_allocator_t* scope = place->pinfo->pool;
  const char* id = (const char*)records->text + field->id_start;
  const size_t id_length = field->id_end - field->id_start;
  char* id_text = velline_escape(scope, (const unsigned char*)id, id_length);
  vu_field record;
  const gboolean held = velline_find_field(id, id_length, &record);
  char* name =
      held ? velline_escape(scope, (const unsigned char*)record.name, record.name_length) : NULL;
  velline_range id_range, value_range;
  const velline_range range = velline_field_range(place, index, &id_range, &value_range);
  proto_item* item = proto_tree_add_none_format(tree, hf_field, place->tvb, range.offset,
                                                range.length, "Field %s", held ? name : id_text);
  if (held) proto_item_append_text(item, " (FID %d)", record.fid);
  proto_tree* field_tree = proto_item_add_subtree(item, ett_field);
  velline_add_string(field_tree, hf_id, place, id_range, id_text);
  if (held) {
    proto_tree_add_int(field_tree, hf_fid, place->tvb, id_range.offset, id_range.length,
                       record.fid);
    velline_add_string(field_tree, hf_name, place, id_range, name);
    velline_add_string(field_tree, hf_type, place, id_range, vu_type_name(record.type));
  }
  if (field->kind == VU_FIELD_VALUE) {
    char* value = velline_escape_range(scope, records, field->value_start, field->value_end);
    velline_add_string(field_tree, hf_value, place, value_range, value);
    proto_item_append_text(item, " = [%s]", value);
  } else if (field->kind == VU_FIELD_PIECES) {
    velline_add_pieces(field_tree, place, field, value_range);
  } else if (field->kind == VU_FIELD_EMPTY_PARTIAL_UPDATE) {
    proto_tree_add_item(field_tree, hf_empty_partial_update, place->tvb, value_range.offset,
                        value_range.length, ENC_NA);
  }
  return field_tree;
}

/* ---- Problems --------------------------------------------------------- */

static expert_field* velline_expert_of_kind(int kind) {
  switch (kind) {
    case VU_CHECK_NOT_IN_DICTIONARY:
      return &ei_not_in_dictionary;
    case VU_CHECK_INVALID_VALUE:
      return &ei_invalid_value;
    case VU_CHECK_TOO_LONG:
      return &ei_too_long;
    case VU_CHECK_NOT_PARTIAL:
      return &ei_not_partial;
    case VU_CHECK_SANITIZER:
      return &ei_sanitizer;
    case VU_CHECK_UNDECODABLE_PARTIAL:
      return &ei_undecodable_partial;
    default:
      return &ei_other_problem;
  }
}

/* What a problem says: velline check's words for it. */
typedef struct velline_problem {
  expert_field* expert;
  const char* subject; /* who it is about */
  const char* kind;
  const int* code;
  const char* text;
  const char* explanation;
} velline_problem;

/* One problem under `tree` at `range`: its text, kind, code and
 * explanation, and an expert info whose text is the line velline check
 * prints for it. */
static void velline_add_problem(proto_tree* tree, const velline_message_place* place,
                                velline_range range, const velline_problem* problem) {
  proto_item* item = velline_add_string(tree, hf_problem, place, range, problem->text);
  proto_tree* problem_tree = proto_item_add_subtree(item, ett_problem);
  velline_add_string(problem_tree, hf_kind, place, range, problem->kind);
  if (problem->code) {
    proto_tree_add_uint(problem_tree, hf_code, place->tvb, range.offset, range.length,
                        (guint32)*problem->code);
  }
  if (problem->explanation) {
    velline_add_string(problem_tree, hf_explanation, place, range, problem->explanation);
  }
  wmem_strbuf_t* line = wmem_strbuf_new(place->pinfo->pool, problem->subject);
  wmem_strbuf_append_printf(line, ": %s", problem->text);
  if (problem->code) wmem_strbuf_append_printf(line, ", code %d", *problem->code);
  if (problem->explanation) wmem_strbuf_append_printf(line, ": %s", problem->explanation);
  expert_add_info_format(place->pinfo, item, problem->expert, "%s", wmem_strbuf_get_str(line));
}

/* Who a problem is about, as velline check names it: the field's name and
 * FID when held, else its identifier. */
static const char* velline_subject(wmem_allocator_t* scope, gboolean held, const char* name,
                                   size_t name_length, int32_t fid, const char* id,
                                   size_t id_length) {
  if (held) {
    return wmem_strdup_printf(scope, "%s (FID %d)",
                              velline_escape(scope, (const unsigned char*)name, name_length), fid);
  }
  return velline_escape(scope, (const unsigned char*)id, id_length);
}

static const char* velline_field_label(wmem_allocator_t* scope, const vu_decode_records* records,
                                       const vu_decoded_field* field) {
  const char* id = (const char*)records->text + field->id_start;
  const size_t id_length = field->id_end - field->id_start;
  vu_field record;
  const gboolean held = velline_find_field(id, id_length, &record);
  return velline_subject(scope, held, held ? record.name : NULL, held ? record.name_length : 0,
                         held ? record.fid : 0, id, id_length);
}

static const char* velline_checked_subject(wmem_allocator_t* scope,
                                           const vu_check_problem* checked) {
  return velline_subject(scope, checked->held, checked->name, checked->name_length, checked->fid,
                         checked->id, checked->id_length);
}

static void velline_add_checked_problem(proto_tree* tree, const velline_message_place* place,
                                        velline_range range, const char* subject,
                                        const vu_check_problem* checked) {
  wmem_allocator_t* scope = place->pinfo->pool;
  const velline_problem problem = {
      velline_expert_of_kind(checked->kind),
      subject,
      checked->kind_name,
      checked->has_code ? &checked->code : NULL,
      wmem_strndup(scope, checked->text, checked->text_length),
      checked->explanation_length
          ? wmem_strndup(scope, checked->explanation, checked->explanation_length)
          : NULL};
  velline_add_problem(tree, place, range, &problem);
}

/* The byte at `offset` of the data given, or the message when it lies past
 * the data. */
static velline_range velline_byte(const velline_message_place* place, uint32_t offset) {
  if (offset >= tvb_captured_length(place->tvb)) return place->range;
  return velline_make_range(offset, 1);
}

/* Who a decode fault is about, as velline check names it: the field it
 * stopped in, "field N" for an identifier, else the header. */
static const char* velline_decode_error_subject(const velline_message_place* place) {
  const vu_decoded_message* message = place->message;
  const uint32_t fields = message->end_field - message->first_field;
  if (message->error_section == VU_SECTION_VALUE && fields > 0) {
    return velline_field_label(place->pinfo->pool, place->records,
                               &place->records->fields[message->end_field - 1]);
  }
  if (message->error_section == VU_SECTION_IDENTIFIER) {
    return wmem_strdup_printf(place->pinfo->pool, "field %u", fields + 1);
  }
  return "header";
}

static velline_range velline_decode_error_range(const velline_message_place* place) {
  return velline_byte(place, place->message->offset + place->message->error_offset);
}

/* A decode fault: the decoder's reason at the byte where it stopped, and,
 * when no checker judged the message, the problem it is. */
static void velline_add_decode_error(proto_tree* tree, const velline_message_place* place,
                                     gboolean as_problem) {
  const vu_decoded_message* message = place->message;
  wmem_allocator_t* scope = place->pinfo->pool;
  char* reason =
      velline_escape_range(scope, place->records, message->reason_start, message->reason_end);
  const velline_range at = velline_decode_error_range(place);
  velline_add_string(tree, hf_decode_error, place, at, reason);
  if (!as_problem) return;
  const velline_problem problem = {
      &ei_decode_error,
      velline_decode_error_subject(place),
      "decode_error",
      NULL,
      wmem_strdup_printf(scope, "decode error in the %s at byte %" G_GUINT64_FORMAT,
                         vu_section_name((int)message->error_section),
                         place->stream_offset + message->error_offset),
      reason};
  velline_add_problem(tree, place, at, &problem);
}

/* A GS where a field was expected: the decoder took it for data, and the
 * message before it most likely lost its FS. */
static void velline_add_message_start(proto_tree* tree, const velline_message_place* place,
                                      uint32_t gs_offset) {
  const guint64 at = place->stream_offset + (gs_offset - place->message->offset);
  const velline_problem problem = {
      &ei_message_start,
      "input",
      "message_start",
      NULL,
      wmem_strdup_printf(place->pinfo->pool,
                         "a message start (GS) at byte %" G_GUINT64_FORMAT
                         " where a field was expected: the message before it may have lost "
                         "its FS",
                         at),
      NULL};
  velline_add_problem(tree, place, velline_byte(place, gs_offset), &problem);
}

static void velline_add_truncated(proto_tree* tree, const velline_message_place* place) {
  static const velline_problem problem = {&ei_truncated,
                                          "input",
                                          "truncated",
                                          NULL,
                                          "truncated: the input ends before the message's FS",
                                          NULL};
  velline_add_problem(tree, place, place->range, &problem);
}

/* What a problem of field `index` is about: the identifier of a field not
 * held, else the value. */
static velline_range velline_problem_range(const velline_message_place* place, uint32_t index,
                                           int kind) {
  velline_range id, value;
  const velline_range field = velline_field_range(place, index, &id, &value);
  if (kind == VU_CHECK_NOT_IN_DICTIONARY) return id;
  return value.length ? value : field;
}

/* A problem of the message's own, as the checker words it: a decode fault
 * where the decoder stopped, a message start at its GS, a message cut
 * short over the whole message. */
static void velline_add_message_problem(proto_tree* tree, const velline_message_place* place,
                                        proto_tree** field_trees, size_t index,
                                        const vu_check_problem* checked) {
  const vu_decoded_message* message = place->message;
  const uint32_t field_count = message->end_field - message->first_field;
  if (checked->kind == VU_CHECK_DECODE_ERROR) {
    velline_add_checked_problem(field_count ? field_trees[field_count - 1] : tree, place,
                                velline_decode_error_range(place),
                                velline_decode_error_subject(place), checked);
    return;
  }
  velline_range range = place->range;
  size_t offset = 0;
  if (checked->kind == VU_CHECK_MESSAGE_START &&
      vu_check_problem_offset(velline_checker, index, &offset, NULL) == VU_OK) {
    range = velline_byte(place, (uint32_t)(offset - place->stream_offset + message->offset));
  }
  velline_add_checked_problem(tree, place, range, "input", checked);
}

/* The checker's problems of the message, each under its field's item; the
 * message's own (a decode fault, a message start, a message cut short)
 * under the message, or the field a decode fault stopped in. The checker
 * counts their bytes from the connection's start. The decoder's line about
 * a partial update it drops is already shown with the message, and dropped
 * here. False when the checker could not judge the message. */
static gboolean velline_check_message(proto_tree* tree, const velline_message_place* place,
                                      proto_tree** field_trees) {
  const vu_decoded_message* message = place->message;
  const uint32_t field_count = message->end_field - message->first_field;
  const guint8* bytes = tvb_get_ptr(place->tvb, place->range.offset, place->range.length);
  GPtrArray* lines = g_ptr_array_new_with_free_func(g_free);
  velline_log_lines = lines;
  int decoded = 0;
  vu_error error;
  const vu_status status =
      vu_check_insert_at(velline_checker, velline_parser, bytes, (size_t)place->range.length,
                         (size_t)place->stream_offset, &decoded, &error);
  velline_log_lines = NULL;
  g_ptr_array_free(lines, TRUE);
  if (status != VU_OK) {
    expert_add_info_format(place->pinfo, proto_tree_get_parent(tree), &ei_library,
                           "the library could not check the message: %s", error.message);
    return FALSE;
  }
  const size_t count = vu_check_problem_count(velline_checker);
  for (size_t i = 0; i < count; ++i) {
    vu_check_problem problem;
    if (vu_check_get_problem(velline_checker, i, &problem, NULL) != VU_OK) break;
    if (problem.kind == VU_CHECK_DECODE_ERROR || problem.kind == VU_CHECK_MESSAGE_START ||
        problem.kind == VU_CHECK_TRUNCATED) {
      velline_add_message_problem(tree, place, field_trees, i, &problem);
      continue;
    }
    const gboolean of_field = problem.field >= 1 && problem.field <= field_count;
    velline_range range = place->range;
    if (of_field)
      range = velline_problem_range(place, message->first_field + problem.field - 1, problem.kind);
    velline_add_checked_problem(of_field ? field_trees[problem.field - 1] : tree, place, range,
                                velline_checked_subject(place->pinfo->pool, &problem), &problem);
  }
  return TRUE;
}

/* ---- Messages --------------------------------------------------------- */

/* Whether expert infos are counted although no tree is built (tshark -z
 * expert). */
static gboolean velline_experts_wanted(void) {
  static int expert_tap = -1;
  if (expert_tap < 0) expert_tap = find_tap_id("expert");
  return expert_tap >= 0 && have_tap_listener(expert_tap);
}

/* Whether the fields' items are wanted: the tree is shown, or a filter, a
 * column or a colouring rule asks for one of them (tshark -Y velline.problem
 * builds a tree of the fields it asks for only). */
static gboolean velline_fields_wanted(proto_tree* tree) {
  static int* const fields[] = {
      &hf_field, &hf_id,         &hf_fid,      &hf_name,  &hf_type,
      &hf_value, &hf_piece_item, &hf_position, &hf_piece, &hf_empty_partial_update};
  if (!tree) return FALSE;
  if (PTREE_DATA(tree)->visible) return TRUE;
  for (size_t i = 0; i < array_length(fields); ++i) {
    if (proto_field_is_referenced(tree, *fields[i])) return TRUE;
  }
  return FALSE;
}

static void velline_add_header(proto_tree* tree, const velline_message_place* place,
                               const vu_message_place* message_place, const char* header) {
  const vu_decoded_message* message = place->message;
  if (message_place->gs_offset != VU_NO_PLACE && message_place->gs_offset > message->offset) {
    proto_tree_add_item(tree, hf_prefix, place->tvb, place->range.offset,
                        (gint)(message_place->gs_offset - message->offset), ENC_NA);
  }
  velline_range range = place->range;
  if (message_place->header_offset != VU_NO_PLACE) {
    range = velline_make_range(message_place->header_offset, message_place->header_length);
  }
  velline_add_string(tree, hf_record, place, range, header);
}

/* Shows message `index` of the records and adds its record to `info`, the
 * text of the Info column. */
static proto_item* velline_dissect_message(tvbuff_t* tvb, packet_info* pinfo, proto_tree* tree,
                                           guint64 stream_offset, const vu_decode_records* records,
                                           const vu_decode_places* places, size_t index,
                                           wmem_strbuf_t* info) {
  const vu_decoded_message* message = &records->messages[index];
  const velline_message_place place = {tvb,
                                       pinfo,
                                       records,
                                       places,
                                       message,
                                       velline_make_range(message->offset, message->length),
                                       stream_offset + message->offset};
  char* header =
      velline_escape_range(pinfo->pool, records, message->header_start, message->header_end);
  const uint32_t field_count = message->end_field - message->first_field;
  if (wmem_strbuf_get_len(info)) wmem_strbuf_append(info, ", ");
  wmem_strbuf_append(info, header);
  if (!tree && !velline_experts_wanted()) return NULL;

  proto_item* item =
      proto_tree_add_item(tree, proto_velline, tvb, place.range.offset, place.range.length, ENC_NA);
  proto_item_append_text(item, ", message: %s, %u field%s", header, field_count,
                         field_count == 1 ? "" : "s");
  proto_tree* message_tree = proto_item_add_subtree(item, ett_message);
  velline_add_header(message_tree, &place, &places->messages[index], header);
  /* Without the fields' items their problems stand under the message. */
  const gboolean fields_wanted = velline_fields_wanted(tree);
  proto_tree** field_trees = wmem_alloc_array(pinfo->pool, proto_tree*, field_count);
  for (uint32_t f = 0; f < field_count; ++f) {
    field_trees[f] = fields_wanted
                         ? velline_add_field(message_tree, &place, message->first_field + f)
                         : message_tree;
  }
  const gboolean checked =
      pref_check && velline_checker && velline_check_message(message_tree, &place, field_trees);
  if (message->error_section != VU_SECTION_NONE) {
    velline_add_decode_error(field_count ? field_trees[field_count - 1] : message_tree, &place,
                             !checked);
  }
  if (checked) return item;
  /* Without a checker the message's own problems come from its records. */
  const uint32_t inner_gs = places->messages[index].inner_gs_offset;
  if (inner_gs != VU_NO_PLACE && (message->flags & VU_MESSAGE_DECODED)) {
    velline_add_message_start(message_tree, &place, inner_gs);
  }
  if (!(message->flags & VU_MESSAGE_COMPLETE)) velline_add_truncated(message_tree, &place);
  return item;
}

/* Where the data begins in its connection: TCP's relative sequence number
 * counts the connection's bytes from 1. Otherwise offsets count from the
 * data given. */
static guint64 velline_stream_offset(const struct tcpinfo* tcp) {
  static pref_t* relative;
  if (!relative) {
    module_t* module = prefs_find_module("tcp");
    relative = module ? prefs_find_preference(module, "relative_sequence_numbers") : NULL;
  }
  if (!tcp || !relative || !prefs_get_bool_value(relative, pref_current) || tcp->seq == 0) {
    return 0;
  }
  return tcp->seq - 1;
}

/* The data that each direction of a connection ended with while it waited
 * for a message's FS, as the first pass found it: the frame that brought
 * its last bytes, their sequence number, where they start in the
 * connection's data, and a copy. A later pass (tshark -2, Wireshark's
 * packet details) shows them in that frame as a message cut short. */
typedef struct velline_cut {
  guint32 frame;
  guint32 seq;
  guint64 stream_offset;
  guint8* bytes;
  guint32 length;
} velline_cut;

/* File scope: the cuts by TCP's flow of their direction, and by frame. */
static wmem_map_t* velline_cuts;
static wmem_map_t* velline_cut_frames;

/* In the first pass: the data's bytes from `consumed` on wait for more. */
static void velline_note_waiting(tvbuff_t* tvb, packet_info* pinfo, const struct tcpinfo* tcp,
                                 guint consumed) {
  conversation_t* conversation = find_or_create_conversation(pinfo);
  struct tcp_analysis* analysis = get_tcp_conversation_data(conversation, pinfo);
  const void* flow = analysis ? (const void*)analysis->fwd : (const void*)conversation;
  const guint length = tvb_captured_length(tvb);
  velline_cut* cut = (velline_cut*)wmem_map_lookup(velline_cuts, flow);
  if (!cut && consumed == length) return;
  if (!cut) {
    cut = wmem_new0(wmem_file_scope(), velline_cut);
    wmem_map_insert(velline_cuts, flow, cut);
  }
  if (wmem_map_lookup(velline_cut_frames, GUINT_TO_POINTER(cut->frame)) == cut) {
    wmem_map_remove(velline_cut_frames, GUINT_TO_POINTER(cut->frame));
  }
  cut->frame = pinfo->num;
  cut->seq = tcp->seq + consumed;
  cut->stream_offset = velline_stream_offset(tcp) + consumed;
  cut->length = length - consumed;
  if (!cut->length) return;
  cut->bytes = (guint8*)wmem_realloc(wmem_file_scope(), cut->bytes, cut->length);
  tvb_memcpy(tvb, cut->bytes, consumed, cut->length);
  wmem_map_insert(velline_cut_frames, GUINT_TO_POINTER(pinfo->num), cut);
}

/* In a later pass: whether the data holds the bytes its connection ended
 * with; they are then shown as cut short. */
static gboolean velline_ends_the_connection(tvbuff_t* tvb, packet_info* pinfo,
                                            const struct tcpinfo* tcp) {
  if (!tcp || !pinfo->fd->visited) return FALSE;
  const velline_cut* cut =
      (const velline_cut*)wmem_map_lookup(velline_cut_frames, GUINT_TO_POINTER(pinfo->num));
  if (!cut || (guint32)(cut->seq - tcp->seq) >= tvb_captured_length(tvb)) return FALSE;
  p_add_proto_data(pinfo->pool, pinfo, proto_velline, 0, (void*)cut);
  return TRUE;
}

/* A failure of the library itself (out of memory): the data is shown as
 * not decoded. */
static guint velline_library_failed(tvbuff_t* tvb, packet_info* pinfo, proto_tree* tree,
                                    const vu_error* error) {
  const guint length = tvb_captured_length(tvb);
  proto_item* item = proto_tree_add_item(tree, proto_velline, tvb, 0, (gint)length, ENC_NA);
  expert_add_info_format(pinfo, item, &ei_library, "the library could not decode the data: %s",
                         error->message);
  return length;
}

/* Decodes up to `count` messages of the data and places them, with the
 * lines that the library logs meanwhile added to `lines`. */
static vu_status velline_decode(tvbuff_t* tvb, gboolean final, size_t count,
                                vu_decode_records* records, vu_decode_places* places,
                                GPtrArray* lines, vu_error* error) {
  const guint length = tvb_captured_length(tvb);
  velline_log_lines = lines;
  vu_status status =
      vu_decoder_decode_records(velline_decoder, velline_parser, tvb_get_ptr(tvb, 0, (gint)length),
                                length, final, count, records, error);
  if (status == VU_OK) status = vu_decoder_get_places(velline_decoder, places, error);
  velline_log_lines = NULL;
  return status;
}

/* Decodes and shows the first message of the data, with what the library
 * logged of it (collected in `lines`, emptied again); the bytes it took (0
 * while it waits for its FS). */
static guint velline_dissect_next(tvbuff_t* tvb, packet_info* pinfo, proto_tree* tree,
                                  guint64 stream_offset, gboolean final, GPtrArray* lines,
                                  wmem_strbuf_t* info) {
  vu_decode_records records;
  vu_decode_places places;
  vu_error error;
  guint consumed = 0;
  if (velline_decode(tvb, final, 1, &records, &places, lines, &error) != VU_OK) {
    consumed = velline_library_failed(tvb, pinfo, tree, &error);
  } else {
    consumed = (guint)records.consumed;
    if (records.message_count) {
      proto_item* item =
          velline_dissect_message(tvb, pinfo, tree, stream_offset, &records, &places, 0, info);
      for (guint i = 0; i < lines->len; ++i) {
        const char* line = (const char*)g_ptr_array_index(lines, i);
        expert_add_info_format(
            pinfo, item, &ei_library_log, "%s",
            velline_escape(pinfo->pool, (const unsigned char*)line, strlen(line)));
      }
    }
  }
  g_ptr_array_set_size(lines, 0);
  return consumed;
}

/* Decodes and shows the messages of the data; the bytes they took. */
static guint velline_dissect_data(tvbuff_t* tvb, packet_info* pinfo, proto_tree* tree,
                                  guint64 stream_offset, gboolean final) {
  const guint length = tvb_captured_length(tvb);
  col_set_str(pinfo->cinfo, COL_PROTOCOL, "Velline");
  col_clear(pinfo->cinfo, COL_INFO);
  GPtrArray* lines = g_ptr_array_new_with_free_func(g_free);
  wmem_strbuf_t* info = wmem_strbuf_new(pinfo->pool, "");
  guint consumed = 0;
  while (consumed < length) {
    tvbuff_t* rest = tvb_new_subset_remaining(tvb, (gint)consumed);
    const guint taken =
        velline_dissect_next(rest, pinfo, tree, stream_offset + consumed, final, lines, info);
    if (!taken) break;
    consumed += taken;
  }
  g_ptr_array_free(lines, TRUE);
  if (wmem_strbuf_get_len(info)) {
    col_append_sep_str(pinfo->cinfo, COL_INFO, ", ", wmem_strbuf_get_str(info));
  }
  col_set_fence(pinfo->cinfo, COL_INFO);
  return consumed;
}

/* Whether the data may wait for more segments: not when TCP cannot hold it
 * back. */
static gboolean velline_can_wait(tvbuff_t* tvb, packet_info* pinfo) {
  const guint length = tvb_captured_length(tvb);
  return pinfo->can_desegment && length == tvb_reported_length(tvb) && length < VELLINE_MAX_PENDING;
}

static int velline_dissect(tvbuff_t* tvb, packet_info* pinfo, proto_tree* tree, void* data) {
  const struct tcpinfo* tcp = (const struct tcpinfo*)data;
  if (!velline_parser || !velline_decoder) return 0;
  velline_read_dictionary();
  const guint length = tvb_captured_length(tvb);
  const gboolean final =
      velline_ends_the_connection(tvb, pinfo, tcp) || !velline_can_wait(tvb, pinfo);
  const guint consumed = velline_dissect_data(tvb, pinfo, tree, velline_stream_offset(tcp), final);
  if (tcp && !pinfo->fd->visited) velline_note_waiting(tvb, pinfo, tcp, consumed);
  if (consumed < length) {
    pinfo->desegment_offset = (int)consumed;
    pinfo->desegment_len = DESEGMENT_ONE_MORE_SEGMENT;
  }
  return (int)length;
}

/* After the frame's dissection in a later pass: the bytes a connection
 * ended with in this frame that TCP did not hand over again (it holds back
 * a reassembly that never completes), shown from the first pass's copy. */
static int velline_dissect_cut(tvbuff_t* tvb, packet_info* pinfo, proto_tree* tree, void* data) {
  (void)data;
  if (!pinfo->fd->visited || !velline_parser || !velline_decoder) return 0;
  const velline_cut* cut =
      (const velline_cut*)wmem_map_lookup(velline_cut_frames, GUINT_TO_POINTER(pinfo->num));
  if (!cut || p_get_proto_data(pinfo->pool, pinfo, proto_velline, 0)) return 0;
  tvbuff_t* rest = tvb_new_child_real_data(tvb, cut->bytes, cut->length, cut->length);
  add_new_data_source(pinfo, rest, "Velline data cut short");
  velline_dissect_data(rest, pinfo, tree, cut->stream_offset, TRUE);
  return (int)cut->length;
}

/* Takes a connection whose data begins with a GS and a message that the
 * library decodes, with a header and a field. What the library logs of
 * data that is not the feed is dropped. */
static gboolean velline_dissect_heuristic(tvbuff_t* tvb, packet_info* pinfo, proto_tree* tree,
                                          void* data) {
  if (!velline_parser || !velline_decoder) return FALSE;
  vu_decode_records records;
  vu_decode_places places;
  GPtrArray* lines = g_ptr_array_new_with_free_func(g_free);
  const gboolean decoded = velline_decode(tvb, TRUE, 1, &records, &places, lines, NULL) == VU_OK &&
                           records.message_count == 1;
  g_ptr_array_free(lines, TRUE);
  if (!decoded) return FALSE;
  const vu_decoded_message* first = &records.messages[0];
  if (!(first->flags & VU_MESSAGE_DECODED) || places.messages[0].gs_offset != 0 ||
      first->header_start == first->header_end || first->first_field == first->end_field) {
    return FALSE;
  }
  conversation_set_dissector(find_or_create_conversation(pinfo), velline_handle);
  velline_dissect(tvb, pinfo, tree, data);
  return TRUE;
}

/* ---- Registration ----------------------------------------------------- */

static void velline_register_fields(void) {
  static hf_register_info hf[] = {
      {&hf_prefix,
       {"Prefix", "velline.prefix", FT_BYTES, BASE_NONE, NULL, 0x0,
        "Bytes before the message's GS, kept with it", HFILL}},
      {&hf_record,
       {"Record", "velline.record", FT_STRING, BASE_NONE, NULL, 0x0,
        "The message's header: the record it updates", HFILL}},
      {&hf_field, {"Field", "velline.field", FT_NONE, BASE_NONE, NULL, 0x0, NULL, HFILL}},
      {&hf_id,
       {"Identifier", "velline.id", FT_STRING, BASE_NONE, NULL, 0x0,
        "The field's identifier as sent: a name or an FID", HFILL}},
      {&hf_fid,
       {"FID", "velline.fid", FT_INT32, BASE_DEC, NULL, 0x0, "The field's number in the dictionary",
        HFILL}},
      {&hf_name,
       {"Name", "velline.name", FT_STRING, BASE_NONE, NULL, 0x0,
        "The field's name in the dictionary", HFILL}},
      {&hf_type,
       {"Type", "velline.type", FT_STRING, BASE_NONE, NULL, 0x0,
        "The field's type in the dictionary", HFILL}},
      {&hf_value,
       {"Value", "velline.value", FT_STRING, BASE_NONE, NULL, 0x0,
        "The full value, repeat sequences expanded", HFILL}},
      {&hf_piece_item,
       {"Piece", "velline.piece_item", FT_NONE, BASE_NONE, NULL, 0x0,
        "One piece of a partial update", HFILL}},
      {&hf_position,
       {"Position", "velline.position", FT_UINT32, BASE_DEC, NULL, 0x0,
        "The column a piece is written from", HFILL}},
      {&hf_piece,
       {"Piece data", "velline.piece", FT_STRING, BASE_NONE, NULL, 0x0,
        "The bytes of a piece, repeat sequences expanded", HFILL}},
      {&hf_empty_partial_update,
       {"Empty partial update", "velline.empty_partial_update", FT_NONE, BASE_NONE, NULL, 0x0, NULL,
        HFILL}},
      {&hf_problem,
       {"Problem", "velline.problem", FT_STRING, BASE_NONE, NULL, 0x0,
        "What the checker found wrong", HFILL}},
      {&hf_kind,
       {"Kind", "velline.kind", FT_STRING, BASE_NONE, NULL, 0x0,
        "The kind of problem, as velline check --json names it", HFILL}},
      {&hf_code,
       {"Code", "velline.code", FT_UINT32, BASE_DEC, NULL, 0x0,
        "The validator's error code of an invalid value", HFILL}},
      {&hf_explanation,
       {"Explanation", "velline.explanation", FT_STRING, BASE_NONE, NULL, 0x0,
        "Why the checker finds it wrong", HFILL}},
      {&hf_decode_error,
       {"Decode error", "velline.decode_error", FT_STRING, BASE_NONE, NULL, 0x0,
        "Why the decoder stopped", HFILL}},
  };
  static gint* ett[] = {&ett_message, &ett_field, &ett_piece, &ett_problem};
  proto_register_field_array(proto_velline, hf, array_length(hf));
  proto_register_subtree_array(ett, array_length(ett));
}

static void velline_register_experts(void) {
  static ei_register_info ei[] = {
      {&ei_not_in_dictionary,
       {"velline.expert.not_in_dictionary", PI_PROTOCOL, PI_WARN, "Field not in the dictionary",
        EXPFILL}},
      {&ei_invalid_value,
       {"velline.expert.invalid_value", PI_PROTOCOL, PI_WARN, "Value invalid for the field's type",
        EXPFILL}},
      {&ei_too_long,
       {"velline.expert.too_long", PI_PROTOCOL, PI_WARN, "Value or piece longer than the field",
        EXPFILL}},
      {&ei_not_partial,
       {"velline.expert.not_partial", PI_PROTOCOL, PI_WARN,
        "Partial update of a field not in appendix_p", EXPFILL}},
      {&ei_sanitizer,
       {"velline.expert.sanitizer", PI_PROTOCOL, PI_WARN,
        "Page row that the sanitizer would change", EXPFILL}},
      {&ei_decode_error,
       {"velline.expert.decode_error", PI_MALFORMED, PI_ERROR, "Message that does not decode",
        EXPFILL}},
      {&ei_truncated,
       {"velline.expert.truncated", PI_MALFORMED, PI_ERROR,
        "Message cut short: the data ends before its FS", EXPFILL}},
      {&ei_message_start,
       {"velline.expert.message_start", PI_MALFORMED, PI_WARN,
        "Message start where a field was expected", EXPFILL}},
      {&ei_undecodable_partial,
       {"velline.expert.undecodable_partial", PI_MALFORMED, PI_WARN,
        "Partial update that the decoder drops", EXPFILL}},
      {&ei_other_problem,
       {"velline.expert.problem", PI_PROTOCOL, PI_WARN, "Problem found by the checker", EXPFILL}},
      {&ei_library_log,
       {"velline.expert.library_log", PI_PROTOCOL, PI_WARN,
        "What the library logged while it decoded the message", EXPFILL}},
      {&ei_library,
       {"velline.expert.library", PI_UNDECODED, PI_ERROR, "The library failed", EXPFILL}},
  };
  expert_module_t* module = expert_register_protocol(proto_velline);
  expert_register_field_array(module, ei, array_length(ei));
}

static void velline_register_preferences(void) {
  module_t* module = prefs_register_protocol(proto_velline, velline_apply_preferences);
  prefs_register_directory_preference(
      module, "dictionary_dir", "Market data directory",
      "The directory that holds appendix_a and appendix_p (empty: the environment variable "
      "VELLINE_MARKET_DATA). It is read once: a change takes effect after a restart.",
      &pref_dictionary_dir);
  prefs_register_string_preference(
      module, "control_bytes", "Control bytes",
      "The feed's five control bytes in hexadecimal, CSI,CSI1,CSI2,P,R: the one-byte CSI, the "
      "two bytes of the two-byte CSI, the position and the repeat terminator (default " VELLINE_DEFAULT_CONTROL_BYTES
      ")",
      &pref_control_bytes);
  prefs_register_bool_preference(module, "one_byte_csi", "One-byte CSI",
                                 "Recognise the one-byte CSI instead of the two-byte form",
                                 &pref_one_byte_csi);
  prefs_register_bool_preference(module, "check", "Check the messages",
                                 "Show the checker's problems of every message as expert infos",
                                 &pref_check);
}

/* At Wireshark's exit, before the plugin's code is unloaded: the library
 * logs to its default sink again, and the plugin's objects go. */
static void velline_shut_down(void) {
  vu_set_log_sink(NULL, NULL, NULL);
  vu_checker_destroy(velline_checker);
  vu_decoder_destroy(velline_decoder);
  vu_parser_destroy(velline_parser);
  velline_checker = NULL;
  velline_decoder = NULL;
  velline_parser = NULL;
  g_free(velline_directory_in_use);
  velline_directory_in_use = NULL;
}

static void velline_register_protocol(void) {
  proto_velline = proto_register_protocol("Velline", "Velline", "velline");
  velline_register_fields();
  velline_register_experts();
  velline_register_preferences();
  velline_handle = register_dissector("velline", velline_dissect, proto_velline);
  velline_cuts =
      wmem_map_new_autoreset(wmem_epan_scope(), wmem_file_scope(), g_direct_hash, g_direct_equal);
  velline_cut_frames =
      wmem_map_new_autoreset(wmem_epan_scope(), wmem_file_scope(), g_direct_hash, g_direct_equal);
  register_postdissector(
      create_dissector_handle_with_name(velline_dissect_cut, proto_velline, "velline_cut"));
  vu_set_log_sink(velline_log_sink, NULL, NULL);
  register_shutdown_routine(velline_shut_down);
  static const vu_decoder_callbacks no_events;
  if (vu_decoder_create(&no_events, NULL, &velline_decoder, NULL) != VU_OK) {
    report_failure("Velline: the decoder could not be made");
  }
}

/* Preferences left at their defaults are never applied: the parser of the
 * default control bytes is made here. */
static void velline_register_handoff(void) {
  velline_make_parser();
  dissector_add_uint_range_with_preference("tcp.port", "", velline_handle);
  heur_dissector_add("tcp", velline_dissect_heuristic, "Velline over TCP", "velline_tcp",
                     proto_velline, HEURISTIC_DISABLE);
}

void plugin_register(void) {
  static proto_plugin plugin;
  plugin.register_protoinfo = velline_register_protocol;
  plugin.register_handoff = velline_register_handoff;
  proto_register_plugin(&plugin);
}
