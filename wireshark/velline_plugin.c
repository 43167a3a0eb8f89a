/* A Wireshark dissector for Velline insert messages on TCP, over the library's
 * C interface: the library cuts the stream into messages, decodes and checks
 * them; this file only shows what it finds. */
#define WS_BUILD_DLL
#include <stdlib.h>
#include <string.h>

#include <wireshark.h>
#include <epan/conversation.h>
#include <epan/expert.h>
#include <epan/packet.h>
#include <epan/prefs-int.h>
#include <epan/proto_data.h>
#include <epan/prefs.h>
#include <epan/dissectors/packet-tcp.h>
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
static expert_field ei_other_problem = EI_INIT;
static expert_field ei_library = EI_INIT;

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

/* In the order of the VU_TYPE_ values. */
static const char* const velline_type_names[] = {"ALPHANUMERIC", "INTEGER",      "PRICE",
                                                 "DATE",         "TIME",         "TIME_SECONDS",
                                                 "ENUMERATED",   "UNDEFINED"};

/* ---- Text ------------------------------------------------------------- */

/* The bytes as the library's texts show a value: printable ASCII as it is, a
 * backslash doubled, every other byte as \xNN. */
static char* velline_escape(wmem_allocator_t* scope, const unsigned char* data, size_t length) {
  wmem_strbuf_t* text = wmem_strbuf_sized_new(scope, length + 1, 0);
  for (size_t i = 0; i < length; ++i) {
    const unsigned char ch = data[i];
    if (ch == '\\') {
      wmem_strbuf_append(text, "\\\\");
    } else if (ch >= 0x20 && ch <= 0x7E) {
      wmem_strbuf_append_c(text, (gchar)ch);
    } else {
      wmem_strbuf_append_printf(text, "\\x%02X", ch);
    }
  }
  return wmem_strbuf_finalize(text);
}

static char* velline_escape_range(wmem_allocator_t* scope, const vu_decode_records* records,
                                  uint32_t start, uint32_t end) {
  return velline_escape(scope, records->text + start, end - start);
}

/* ---- The library ------------------------------------------------------ */

static void velline_log_sink(void* user_data, int level, const char* line, size_t length) {
  (void)user_data;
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
    report_failure("Velline: control bytes must be five hexadecimal bytes CSI,CSI1,CSI2,P,R "
                   "such as %s; using %s",
                   VELLINE_DEFAULT_CONTROL_BYTES, VELLINE_DEFAULT_CONTROL_BYTES);
    velline_parse_control_bytes(VELLINE_DEFAULT_CONTROL_BYTES, bytes);
  }
  vu_parser_destroy(velline_parser);
  velline_parser = NULL;
  vu_error error;
  if (vu_parser_create(bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], &velline_parser,
                       &error) != VU_OK) {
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

/* The dictionary and the checker, read at the first message dissected, so
 * that a run that never meets the protocol reads no files. */
static gboolean velline_ensure_checker(void) {
  static gboolean failed;
  if (velline_checker || failed) return !failed;
  if (!velline_directory_in_use) velline_set_up_directory();
  vu_error error;
  if (vu_dictionary_instance(&velline_dictionary, &error) != VU_OK ||
      vu_checker_create(&velline_checker, &error) != VU_OK) {
    report_failure("Velline: the dictionary could not be read: %s", error.message);
    velline_dictionary = NULL;
    failed = TRUE;
  }
  return !failed;
}

static void velline_apply_preferences(void) {
  const char* wanted = velline_wanted_directory();
  if (velline_directory_in_use && strcmp(wanted, velline_directory_in_use) != 0) {
    report_warning("Velline: the market data directory \"%s\" is read until Wireshark is "
                   "restarted; restart it to read \"%s\"",
                   velline_directory_in_use, wanted);
  }
  velline_make_parser();
}

/* ---- Fields ----------------------------------------------------------- */

/* The dictionary's record of an identifier: a name, or else an FID in
 * decimal (an optional '-' and digits). */
static gboolean velline_find_field(const char* id, size_t length, vu_field* field) {
  int found = 0;
  if (!velline_dictionary) return FALSE;
  if (vu_dictionary_get_item_by_name(velline_dictionary, id, length, &found, field, NULL) ==
          VU_OK &&
      found) {
    return TRUE;
  }
  size_t digits = length > 0 && id[0] == '-' ? 1 : 0;
  if (digits == length || length > 11) return FALSE;
  gint64 fid = 0;
  for (size_t i = digits; i < length; ++i) {
    if (!g_ascii_isdigit(id[i])) return FALSE;
    fid = fid * 10 + (id[i] - '0');
  }
  if (digits) fid = -fid;
  if (fid < G_MININT32 || fid > G_MAXINT32) return FALSE;
  return vu_dictionary_get_item_by_fid(velline_dictionary, (int32_t)fid, &found, field, NULL) ==
             VU_OK &&
         found;
}

/* Where a message's items are highlighted: the message's bytes; and where
 * the message begins in its connection's data, as far as it is known. */
typedef struct velline_message_place {
  tvbuff_t* tvb;
  gint offset;
  gint length;
  guint64 stream_offset;
} velline_message_place;

static void velline_add_pieces(proto_tree* tree, const velline_message_place* place,
                               const vu_decode_records* records, const vu_decoded_field* field,
                               wmem_allocator_t* scope) {
  for (uint32_t p = field->first_piece; p < field->end_piece; ++p) {
    const vu_decoded_piece* piece = &records->pieces[p];
    char* text = velline_escape_range(scope, records, piece->start, piece->end);
    proto_item* item = proto_tree_add_none_format(tree, hf_piece_item, place->tvb, place->offset,
                                                  place->length, "Piece at %u: [%s]",
                                                  piece->position, text);
    proto_tree* piece_tree = proto_item_add_subtree(item, ett_piece);
    proto_tree_add_uint(piece_tree, hf_position, place->tvb, place->offset, place->length,
                        piece->position);
    proto_tree_add_string(piece_tree, hf_piece, place->tvb, place->offset, place->length, text);
  }
}

/* The item of one field with its identifier, its dictionary record and its
 * value or pieces. */
static proto_tree* velline_add_field(proto_tree* tree, const velline_message_place* place,
                                     const vu_decode_records* records,
                                     const vu_decoded_field* field, wmem_allocator_t* scope) {
  const char* id = (const char*)records->text + field->id_start;
  const size_t id_length = field->id_end - field->id_start;
  char* id_text = velline_escape(scope, (const unsigned char*)id, id_length);
  vu_field record;
  const gboolean held = velline_find_field(id, id_length, &record);
  char* name = held ? velline_escape(scope, (const unsigned char*)record.name,
                                     record.name_length)
                    : NULL;
  proto_item* item = proto_tree_add_none_format(
      tree, hf_field, place->tvb, place->offset, place->length, "Field %s", held ? name : id_text);
  if (held) proto_item_append_text(item, " (FID %d)", record.fid);
  proto_tree* field_tree = proto_item_add_subtree(item, ett_field);
  proto_tree_add_string(field_tree, hf_id, place->tvb, place->offset, place->length, id_text);
  if (held) {
    proto_tree_add_int(field_tree, hf_fid, place->tvb, place->offset, place->length, record.fid);
    proto_tree_add_string(field_tree, hf_name, place->tvb, place->offset, place->length, name);
    if (record.type >= 0 && record.type <= VU_TYPE_UNDEFINED) {
      proto_tree_add_string(field_tree, hf_type, place->tvb, place->offset, place->length,
                            velline_type_names[record.type]);
    }
  }
  if (field->kind == VU_FIELD_VALUE) {
    char* value = velline_escape_range(scope, records, field->value_start, field->value_end);
    proto_tree_add_string(field_tree, hf_value, place->tvb, place->offset, place->length, value);
    proto_item_append_text(item, " = [%s]", value);
  } else if (field->kind == VU_FIELD_PIECES) {
    velline_add_pieces(field_tree, place, records, field, scope);
  } else if (field->kind == VU_FIELD_EMPTY_PARTIAL_UPDATE) {
    proto_tree_add_item(field_tree, hf_empty_partial_update, place->tvb, place->offset,
                        place->length, ENC_NA);
  }
  return field_tree;
}

/* ---- Problems --------------------------------------------------------- */

static expert_field* velline_expert_of_kind(int kind) {
  switch (kind) {
    case VU_CHECK_NOT_IN_DICTIONARY: return &ei_not_in_dictionary;
    case VU_CHECK_INVALID_VALUE: return &ei_invalid_value;
    case VU_CHECK_TOO_LONG: return &ei_too_long;
    case VU_CHECK_NOT_PARTIAL: return &ei_not_partial;
    case VU_CHECK_SANITIZER: return &ei_sanitizer;
    default: return &ei_other_problem;
  }
}

/* One problem under `tree`: its text, kind, code and explanation, and an
 * expert info whose text is the line velline check prints for it. */
static void velline_add_problem(proto_tree* tree, packet_info* pinfo,
                                const velline_message_place* place, expert_field* expert,
                                const char* subject, const char* kind, const int* code,
                                const char* text, const char* explanation) {
  proto_item* item =
      proto_tree_add_string(tree, hf_problem, place->tvb, place->offset, place->length, text);
  proto_tree* problem_tree = proto_item_add_subtree(item, ett_problem);
  proto_tree_add_string(problem_tree, hf_kind, place->tvb, place->offset, place->length, kind);
  if (code) {
    proto_tree_add_uint(problem_tree, hf_code, place->tvb, place->offset, place->length,
                        (guint32)*code);
  }
  if (explanation) {
    proto_tree_add_string(problem_tree, hf_explanation, place->tvb, place->offset, place->length,
                          explanation);
  }
  wmem_strbuf_t* line = wmem_strbuf_new(pinfo->pool, subject);
  wmem_strbuf_append_printf(line, ": %s", text);
  if (code) wmem_strbuf_append_printf(line, ", code %d", *code);
  if (explanation) wmem_strbuf_append_printf(line, ": %s", explanation);
  expert_add_info_format(pinfo, item, expert, "%s", wmem_strbuf_get_str(line));
}

/* Who a problem is about, as velline check names it: the field's name and
 * FID when held, else its identifier. */
static const char* velline_subject(wmem_allocator_t* scope, gboolean held, const char* name,
                                   size_t name_length, int32_t fid, const char* id,
                                   size_t id_length) {
  if (held) {
    return wmem_strdup_printf(
        scope, "%s (FID %d)", velline_escape(scope, (const unsigned char*)name, name_length), fid);
  }
  return velline_escape(scope, (const unsigned char*)id, id_length);
}

static const char* velline_problem_subject(wmem_allocator_t* scope,
                                           const vu_check_problem* problem) {
  return velline_subject(scope, problem->held, problem->name, problem->name_length, problem->fid,
                         problem->id, problem->id_length);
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

static void velline_add_checked_problem(proto_tree* tree, packet_info* pinfo,
                                        const velline_message_place* place,
                                        const vu_check_problem* problem) {
  char* text = wmem_strndup(pinfo->pool, problem->text, problem->text_length);
  char* explanation = problem->explanation_length
                          ? wmem_strndup(pinfo->pool, problem->explanation,
                                         problem->explanation_length)
                          : NULL;
  velline_add_problem(tree, pinfo, place, velline_expert_of_kind(problem->kind),
                      velline_problem_subject(pinfo->pool, problem), problem->kind_name,
                      problem->has_code ? &problem->code : NULL, text, explanation);
}

static const char* velline_section_name(uint32_t section) {
  switch (section) {
    case VU_SECTION_HEADER: return "header";
    case VU_SECTION_IDENTIFIER: return "identifier";
    default: return "value";
  }
}

/* A decode fault: the decoder's reason, under the field it stopped in. */
static void velline_add_decode_error(proto_tree* tree, packet_info* pinfo,
                                     const velline_message_place* place,
                                     const vu_decode_records* records,
                                     const vu_decoded_message* message) {
  char* reason = velline_escape_range(pinfo->pool, records, message->reason_start,
                                      message->reason_end);
  proto_tree_add_string(tree, hf_decode_error, place->tvb, place->offset, place->length, reason);
  const char* text = wmem_strdup_printf(
      pinfo->pool, "decode error in the %s at byte %" G_GUINT64_FORMAT,
      velline_section_name(message->error_section), place->stream_offset + message->error_offset);
  const uint32_t fields = message->end_field - message->first_field;
  const char* subject = "header";
  if (message->error_section == VU_SECTION_VALUE && fields > 0) {
    subject = velline_field_label(pinfo->pool, records, &records->fields[message->end_field - 1]);
  } else if (message->error_section == VU_SECTION_IDENTIFIER) {
    subject = wmem_strdup_printf(pinfo->pool, "field %u", fields + 1);
  }
  velline_add_problem(tree, pinfo, place, &ei_decode_error, subject, "decode_error", NULL, text,
                      reason);
}

/* The checker's problems of the message's fields, each under its field's
 * item. The decoder's own verdict stands for decode faults. */
static void velline_check_message(proto_tree* tree, packet_info* pinfo,
                                  const velline_message_place* place, proto_tree** field_trees,
                                  uint32_t field_count) {
  int decoded = 0;
  vu_error error;
  const guint8* bytes = tvb_get_ptr(place->tvb, place->offset, place->length);
  if (vu_check_insert(velline_checker, velline_parser, bytes, (size_t)place->length, &decoded,
                      &error) != VU_OK) {
    expert_add_info_format(pinfo, proto_tree_get_parent(tree), &ei_library,
                           "the library could not check the message: %s", error.message);
    return;
  }
  const size_t count = vu_check_problem_count(velline_checker);
  for (size_t i = 0; i < count; ++i) {
    vu_check_problem problem;
    if (vu_check_get_problem(velline_checker, i, &problem, NULL) != VU_OK) break;
    if (problem.kind == VU_CHECK_DECODE_ERROR) continue;
    proto_tree* parent =
        problem.field >= 1 && problem.field <= field_count ? field_trees[problem.field - 1] : tree;
    velline_add_checked_problem(parent, pinfo, place, &problem);
  }
}

/* ---- Messages --------------------------------------------------------- */

static void velline_dissect_message(tvbuff_t* tvb, packet_info* pinfo, proto_tree* tree,
                                    guint64 stream_offset, const vu_decode_records* records,
                                    size_t index) {
  const vu_decoded_message* message = &records->messages[index];
  const velline_message_place place = {tvb, (gint)message->offset, (gint)message->length,
                                       stream_offset + message->offset};
  char* header =
      velline_escape_range(pinfo->pool, records, message->header_start, message->header_end);
  const uint32_t field_count = message->end_field - message->first_field;
  col_append_sep_str(pinfo->cinfo, COL_INFO, ", ", header);

  proto_item* item = proto_tree_add_item(tree, proto_velline, tvb, place.offset, place.length,
                                         ENC_NA);
  proto_item_append_text(item, ", message: %s, %u field%s", header, field_count,
                         field_count == 1 ? "" : "s");
  proto_tree* message_tree = proto_item_add_subtree(item, ett_message);
  proto_tree_add_string(message_tree, hf_record, tvb, place.offset, place.length, header);
  proto_tree** field_trees = wmem_alloc_array(pinfo->pool, proto_tree*, field_count);
  for (uint32_t f = 0; f < field_count; ++f) {
    field_trees[f] = velline_add_field(message_tree, &place, records,
                                       &records->fields[message->first_field + f], pinfo->pool);
  }
  if (message->error_section != VU_SECTION_NONE) {
    velline_add_decode_error(field_count ? field_trees[field_count - 1] : message_tree, pinfo,
                             &place, records, message);
  }
  if (!(message->flags & VU_MESSAGE_COMPLETE)) {
    velline_add_problem(message_tree, pinfo, &place, &ei_truncated, "input", "truncated", NULL,
                        "truncated: the input ends before the message's FS", NULL);
  }
  if (pref_check && (message->flags & VU_MESSAGE_COMPLETE)) {
    velline_check_message(message_tree, pinfo, &place, field_trees, field_count);
  }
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

/* Decodes and shows the messages of the data; the bytes they took. */
static guint velline_dissect_data(tvbuff_t* tvb, packet_info* pinfo, proto_tree* tree,
                                  guint64 stream_offset, gboolean final) {
  const guint length = tvb_captured_length(tvb);
  vu_decode_records records;
  vu_error error;
  col_set_str(pinfo->cinfo, COL_PROTOCOL, "Velline");
  col_clear(pinfo->cinfo, COL_INFO);
  if (vu_decoder_decode_records(velline_decoder, velline_parser, tvb_get_ptr(tvb, 0, length),
                                length, final, 0, &records, &error) != VU_OK) {
    proto_item* item = proto_tree_add_item(tree, proto_velline, tvb, 0, length, ENC_NA);
    expert_add_info_format(pinfo, item, &ei_library,
                           "the library could not decode the data: %s", error.message);
    return length;
  }
  for (size_t i = 0; i < records.message_count; ++i) {
    velline_dissect_message(tvb, pinfo, tree, stream_offset, &records, i);
  }
  col_set_fence(pinfo->cinfo, COL_INFO);
  return (guint)records.consumed;
}

/* Whether the data may wait for more segments: not when TCP cannot hold it
 * back. */
static gboolean velline_can_wait(tvbuff_t* tvb, packet_info* pinfo) {
  const guint length = tvb_captured_length(tvb);
  return pinfo->can_desegment && length == tvb_reported_length(tvb) &&
         length < VELLINE_MAX_PENDING;
}

static int velline_dissect(tvbuff_t* tvb, packet_info* pinfo, proto_tree* tree, void* data) {
  const struct tcpinfo* tcp = (const struct tcpinfo*)data;
  if (!velline_parser || !velline_decoder || !velline_ensure_checker()) return 0;
  const guint length = tvb_captured_length(tvb);
  const gboolean final =
      velline_ends_the_connection(tvb, pinfo, tcp) || !velline_can_wait(tvb, pinfo);
  const guint consumed =
      velline_dissect_data(tvb, pinfo, tree, velline_stream_offset(tcp), final);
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
static int velline_dissect_cut(tvbuff_t* tvb, packet_info* pinfo, proto_tree* tree,
                               void* data) {
  (void)data;
  if (!pinfo->fd->visited || !velline_cut_frames) return 0;
  const velline_cut* cut =
      (const velline_cut*)wmem_map_lookup(velline_cut_frames, GUINT_TO_POINTER(pinfo->num));
  if (!cut || p_get_proto_data(pinfo->pool, pinfo, proto_velline, 0)) return 0;
  tvbuff_t* rest = tvb_new_child_real_data(tvb, cut->bytes, cut->length, cut->length);
  add_new_data_source(pinfo, rest, "Velline data cut short");
  velline_dissect_data(rest, pinfo, tree, cut->stream_offset, TRUE);
  return (int)cut->length;
}

/* Takes a connection whose data begins with a message that the library
 * decodes, with a header and a field. */
static gboolean velline_dissect_heuristic(tvbuff_t* tvb, packet_info* pinfo, proto_tree* tree,
                                          void* data) {
  if (!velline_parser || !velline_decoder) return FALSE;
  const gint length = (gint)tvb_captured_length(tvb);
  vu_decode_records records;
  if (vu_decoder_decode_records(velline_decoder, velline_parser, tvb_get_ptr(tvb, 0, length),
                                (size_t)length, 1, 1, &records, NULL) != VU_OK ||
      records.message_count == 0) {
    return FALSE;
  }
  const vu_decoded_message* first = &records.messages[0];
  if (!(first->flags & VU_MESSAGE_DECODED) || first->header_start == first->header_end ||
      first->first_field == first->end_field) {
    return FALSE;
  }
  conversation_set_dissector(find_or_create_conversation(pinfo), velline_handle);
  velline_dissect(tvb, pinfo, tree, data);
  return TRUE;
}

/* ---- Registration ----------------------------------------------------- */

static void velline_register_fields(void) {
  static hf_register_info hf[] = {
      {&hf_record, {"Record", "velline.record", FT_STRING, BASE_NONE, NULL, 0x0,
                    "The message's header: the record it updates", HFILL}},
      {&hf_field, {"Field", "velline.field", FT_NONE, BASE_NONE, NULL, 0x0, NULL, HFILL}},
      {&hf_id, {"Identifier", "velline.id", FT_STRING, BASE_NONE, NULL, 0x0,
                "The field's identifier as sent: a name or an FID", HFILL}},
      {&hf_fid, {"FID", "velline.fid", FT_INT32, BASE_DEC, NULL, 0x0,
                 "The field's number in the dictionary", HFILL}},
      {&hf_name, {"Name", "velline.name", FT_STRING, BASE_NONE, NULL, 0x0,
                  "The field's name in the dictionary", HFILL}},
      {&hf_type, {"Type", "velline.type", FT_STRING, BASE_NONE, NULL, 0x0,
                  "The field's type in the dictionary", HFILL}},
      {&hf_value, {"Value", "velline.value", FT_STRING, BASE_NONE, NULL, 0x0,
                   "The full value, repeat sequences expanded", HFILL}},
      {&hf_piece_item, {"Piece", "velline.piece_item", FT_NONE, BASE_NONE, NULL, 0x0,
                        "One piece of a partial update", HFILL}},
      {&hf_position, {"Position", "velline.position", FT_UINT32, BASE_DEC, NULL, 0x0,
                      "The column a piece is written from", HFILL}},
      {&hf_piece, {"Piece data", "velline.piece", FT_STRING, BASE_NONE, NULL, 0x0,
                   "The bytes of a piece, repeat sequences expanded", HFILL}},
      {&hf_empty_partial_update,
       {"Empty partial update", "velline.empty_partial_update", FT_NONE, BASE_NONE, NULL, 0x0,
        NULL, HFILL}},
      {&hf_problem, {"Problem", "velline.problem", FT_STRING, BASE_NONE, NULL, 0x0,
                     "What the checker found wrong", HFILL}},
      {&hf_kind, {"Kind", "velline.kind", FT_STRING, BASE_NONE, NULL, 0x0,
                  "The kind of problem, as velline check --json names it", HFILL}},
      {&hf_code, {"Code", "velline.code", FT_UINT32, BASE_DEC, NULL, 0x0,
                  "The validator's error code of an invalid value", HFILL}},
      {&hf_explanation, {"Explanation", "velline.explanation", FT_STRING, BASE_NONE, NULL, 0x0,
                         "Why the checker finds it wrong", HFILL}},
      {&hf_decode_error, {"Decode error", "velline.decode_error", FT_STRING, BASE_NONE, NULL,
                          0x0, "Why the decoder stopped", HFILL}},
  };
  static gint* ett[] = {&ett_message, &ett_field, &ett_piece, &ett_problem};
  proto_register_field_array(proto_velline, hf, array_length(hf));
  proto_register_subtree_array(ett, array_length(ett));
}

static void velline_register_experts(void) {
  static ei_register_info ei[] = {
      {&ei_not_in_dictionary, {"velline.expert.not_in_dictionary", PI_PROTOCOL, PI_WARN,
                               "Field not in the dictionary", EXPFILL}},
      {&ei_invalid_value, {"velline.expert.invalid_value", PI_PROTOCOL, PI_WARN,
                           "Value invalid for the field's type", EXPFILL}},
      {&ei_too_long, {"velline.expert.too_long", PI_PROTOCOL, PI_WARN,
                      "Value or piece longer than the field", EXPFILL}},
      {&ei_not_partial, {"velline.expert.not_partial", PI_PROTOCOL, PI_WARN,
                         "Partial update of a field not in appendix_p", EXPFILL}},
      {&ei_sanitizer, {"velline.expert.sanitizer", PI_PROTOCOL, PI_WARN,
                       "Page row that the sanitizer would change", EXPFILL}},
      {&ei_decode_error, {"velline.expert.decode_error", PI_MALFORMED, PI_ERROR,
                          "Message that does not decode", EXPFILL}},
      {&ei_truncated, {"velline.expert.truncated", PI_MALFORMED, PI_ERROR,
                       "Message cut short: the data ends before its FS", EXPFILL}},
      {&ei_other_problem, {"velline.expert.problem", PI_PROTOCOL, PI_WARN,
                           "Problem found by the checker", EXPFILL}},
      {&ei_library, {"velline.expert.library", PI_UNDECODED, PI_ERROR,
                     "The library failed", EXPFILL}},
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
      "two bytes of the two-byte CSI, the position and the repeat terminator (default "
      VELLINE_DEFAULT_CONTROL_BYTES ")",
      &pref_control_bytes);
  prefs_register_bool_preference(module, "one_byte_csi", "One-byte CSI",
                                 "Recognise the one-byte CSI instead of the two-byte form",
                                 &pref_one_byte_csi);
  prefs_register_bool_preference(module, "check", "Check the messages",
                                 "Show the checker's problems of every message as expert infos",
                                 &pref_check);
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
