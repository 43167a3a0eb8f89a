// VellineUtils.Net: the library for .NET programs, over its C interface
// (vellineutils_c.h). Handles are SafeHandles inside IDisposable objects; a
// failing call throws VellineException with the status and text of its
// vu_error; text goes in as UTF-8 (and as UTF-16 to the wide validators)
// and comes back from UTF-8; a delegate handed to the library is kept
// reachable for as long as the library holds it. The threading rules of the
// C header apply.
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using System.Text;
using Microsoft.Win32.SafeHandles;

namespace VellineUtils {

/// <summary>A failure of the library: its status (a VU_ERROR_ value) and message.</summary>
public class VellineException : Exception {
  public VellineException(int status, string message) : base(message) { Status = status; }
  public int Status { get; private set; }
}

/// <summary>What the encoder refused, with its reason (a VU_REFUSAL_ value).</summary>
public class EncoderRefusalException : VellineException {
  public EncoderRefusalException(string message, int refusal) : base(Native.ErrorRefused, message) {
    Refusal = refusal;
  }
  public int Refusal { get; private set; }
}

public enum LogLevel { Error = 0, Warning = 1, Debug = 2 }

/// <summary>The field types, as the dictionary gives them.</summary>
public enum FieldType {
  Alphanumeric = 0, Integer = 1, Price = 2, Date = 3, Time = 4, TimeSeconds = 5, Enumerated = 6,
  Undefined = 7
}

/// <summary>The library's declarations and the conversions every class shares.</summary>
static class Native {
  // vellineutils.dll on Windows, libvellineutils.so on Linux.
  const string Library = "vellineutils";
  public const int ErrorBuffer = 2;
  public const int ErrorRefused = 5;

  [StructLayout(LayoutKind.Sequential)]
  public struct Error {
    public int Status;
    [MarshalAs(UnmanagedType.ByValArray, SizeConst = 512)] public byte[] Message;
  }

  [StructLayout(LayoutKind.Sequential)]
  public struct Field {
    public IntPtr Name; public UIntPtr NameLength;
    public IntPtr DdeName; public UIntPtr DdeNameLength;
    public int Fid;
    public IntPtr RippleField; public UIntPtr RippleFieldLength;
    public int Type, Length, PageRow, PageWidth;
  }

  [StructLayout(LayoutKind.Sequential)]
  public struct Piece {
    public uint Position;
    public IntPtr Data;
    public UIntPtr Length;
  }

  [StructLayout(LayoutKind.Sequential)]
  public struct DecodeRecords {
    public IntPtr Messages; public UIntPtr MessageCount;
    public IntPtr Fields; public UIntPtr FieldCount;
    public IntPtr Pieces; public UIntPtr PieceCount;
    public IntPtr Text; public UIntPtr TextLength;
    public UIntPtr Consumed;
    public IntPtr Headers; public UIntPtr HeadersLength;
    public IntPtr Ids; public UIntPtr IdsLength;
    public IntPtr Values; public UIntPtr ValuesLength;
    public int ValuesJoined;
  }

  [StructLayout(LayoutKind.Sequential)]
  public struct CheckProblem {
    public uint Field;
    public IntPtr Id; public UIntPtr IdLength;
    public int Held, Fid;
    public IntPtr Name; public UIntPtr NameLength;
    public int Kind;
    public IntPtr KindName;
    public int HasCode, Code;
    public IntPtr Text; public UIntPtr TextLength;
    public IntPtr Explanation; public UIntPtr ExplanationLength;
  }

  [StructLayout(LayoutKind.Sequential)]
  public struct DecoderCallbacks {
    public IntPtr OnFieldId, OnFieldValue, OnFieldPartialUpdate, OnFieldEmptyPartialUpdate,
        LookupFieldName;
  }

  [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
  public delegate void LogSink(IntPtr userData, int level, IntPtr line, UIntPtr length);

  [DllImport(Library)] public static extern IntPtr vu_version();
  [DllImport(Library)] public static extern int vu_set_log_sink(LogSink sink, IntPtr userData, ref Error error);
  [DllImport(Library)] public static extern int vu_set_default_log_level(int level, ref Error error);
  [DllImport(Library)] public static extern int vu_setup(byte[] directory, UIntPtr length, ref Error error);
  [DllImport(Library)] public static extern int vu_dictionary_instance(out IntPtr dictionary, ref Error error);
  [DllImport(Library)] public static extern void vu_dictionary_destroy_instance();
  [DllImport(Library)]
  public static extern int vu_dictionary_lookup_fid(IntPtr dictionary, byte[] name, UIntPtr length,
                                                    int nameOnly, out int fid, ref Error error);
  [DllImport(Library)]
  public static extern int vu_dictionary_lookup_name(IntPtr dictionary, int fid, byte[] buffer,
                                                     UIntPtr size, out UIntPtr length, ref Error error);
  [DllImport(Library)]
  public static extern int vu_dictionary_get_item_by_name(IntPtr dictionary, byte[] name,
                                                          UIntPtr length, out int found,
                                                          out Field field, ref Error error);
  [DllImport(Library)]
  public static extern int vu_dictionary_get_item_by_fid(IntPtr dictionary, int fid, out int found,
                                                         out Field field, ref Error error);
  [DllImport(Library)]
  public static extern int vu_is_valid_value_explained_w(ushort[] value, UIntPtr length, int type,
                                                         out int valid, out int code, byte[] buffer,
                                                         UIntPtr size, out UIntPtr explanationLength,
                                                         ref Error error);
  [DllImport(Library)]
  public static extern int vu_parser_create(byte oneByteCsi, byte twoByteCsi1, byte twoByteCsi2,
                                            byte positionTerminator, byte repeatTerminator,
                                            out ParserHandle parser, ref Error error);
  [DllImport(Library)] public static extern void vu_parser_destroy(IntPtr parser);
  [DllImport(Library)] public static extern void vu_parser_set_use_two_byte_csi(ParserHandle parser, int use);
  [DllImport(Library)]
  public static extern int vu_encoder_create(ParserHandle parser, out EncoderHandle encoder, ref Error error);
  [DllImport(Library)] public static extern void vu_encoder_destroy(IntPtr encoder);
  [DllImport(Library)]
  public static extern int vu_encoder_begin_insert(EncoderHandle encoder, byte[] header, UIntPtr length,
                                                   ref Error error);
  [DllImport(Library)]
  public static extern int vu_encoder_add_field_value(EncoderHandle encoder, byte[] id, UIntPtr idLength,
                                                      byte[] data, UIntPtr length, ref Error error);
  [DllImport(Library)]
  public static extern int vu_encoder_add_field_partial_update(EncoderHandle encoder, byte[] id,
                                                               UIntPtr idLength, Piece[] pieces,
                                                               UIntPtr count, ref Error error);
  [DllImport(Library)] public static extern int vu_encoder_end_insert(EncoderHandle encoder, ref Error error);
  [DllImport(Library)] public static extern IntPtr vu_encoder_get_data(EncoderHandle encoder, out UIntPtr length);
  [DllImport(Library)] public static extern int vu_encoder_get_refusal(EncoderHandle encoder);
  [DllImport(Library)]
  public static extern int vu_decoder_create(ref DecoderCallbacks callbacks, IntPtr userData,
                                             out DecoderHandle decoder, ref Error error);
  [DllImport(Library)] public static extern void vu_decoder_destroy(IntPtr decoder);
  [DllImport(Library)]
  public static extern int vu_decoder_decode_records(DecoderHandle decoder, ParserHandle parser,
                                                     byte[] data, UIntPtr length, int final,
                                                     UIntPtr maxMessages, out DecodeRecords result,
                                                     ref Error error);
  [DllImport(Library)] public static extern int vu_checker_create(out CheckerHandle checker, ref Error error);
  [DllImport(Library)] public static extern void vu_checker_destroy(IntPtr checker);
  [DllImport(Library)]
  public static extern int vu_check_insert(CheckerHandle checker, ParserHandle parser, byte[] message,
                                           UIntPtr length, out int decoded, ref Error error);
  [DllImport(Library)] public static extern UIntPtr vu_check_problem_count(CheckerHandle checker);
  [DllImport(Library)]
  public static extern int vu_check_get_problem(CheckerHandle checker, UIntPtr index,
                                                out CheckProblem problem, ref Error error);
  [DllImport(Library)]
  public static extern int vu_sanitize_quarn_row(byte[] row, UIntPtr length, byte[] page,
                                                 UIntPtr pageLength, out int changed, ref Error error);

  public static Error NewError() { return new Error { Message = new byte[512] }; }

  public static byte[] Utf8(string text) {
    if (text == null) throw new ArgumentNullException();
    return Encoding.UTF8.GetBytes(text);
  }
  public static UIntPtr Length(Array array) { return (UIntPtr)array.Length; }

  public static byte[] Bytes(IntPtr data, UIntPtr length) {
    var bytes = new byte[(int)length];
    if (bytes.Length > 0) Marshal.Copy(data, bytes, 0, bytes.Length);
    return bytes;
  }
  public static string Text(IntPtr data, UIntPtr length) {
    return Encoding.UTF8.GetString(Bytes(data, length));
  }

  // Throws for a failed call, with the message of its error.
  public static void Check(int status, Error error) {
    if (status == 0) return;
    int end = Array.IndexOf(error.Message, (byte)0);
    throw new VellineException(status, Encoding.UTF8.GetString(error.Message, 0,
                                                                end < 0 ? error.Message.Length : end));
  }
}

public sealed class ParserHandle : SafeHandleZeroOrMinusOneIsInvalid {
  ParserHandle() : base(true) {}
  protected override bool ReleaseHandle() { Native.vu_parser_destroy(handle); return true; }
}
public sealed class EncoderHandle : SafeHandleZeroOrMinusOneIsInvalid {
  EncoderHandle() : base(true) {}
  protected override bool ReleaseHandle() { Native.vu_encoder_destroy(handle); return true; }
}
public sealed class DecoderHandle : SafeHandleZeroOrMinusOneIsInvalid {
  DecoderHandle() : base(true) {}
  protected override bool ReleaseHandle() { Native.vu_decoder_destroy(handle); return true; }
}
public sealed class CheckerHandle : SafeHandleZeroOrMinusOneIsInvalid {
  CheckerHandle() : base(true) {}
  protected override bool ReleaseHandle() { Native.vu_checker_destroy(handle); return true; }
}

/// <summary>The process-wide settings: version, logging, market data directory.</summary>
public static class Library {
  // The sink the library holds, kept reachable here until it is replaced:
  // written and never read, it is what keeps the collector off the delegate.
#pragma warning disable 414
  static Native.LogSink heldSink;
#pragma warning restore 414
  static readonly object sinkLock = new object();

  public static string Version { get { return Marshal.PtrToStringAnsi(Native.vu_version()); } }

  /// <summary>Routes the library's log lines to `sink`; null restores the default sink.</summary>
  public static void SetLogSink(Action<LogLevel, string> sink) {
    Native.LogSink native = null;
    if (sink != null) {
      native = (userData, level, line, length) => sink((LogLevel)level, Native.Text(line, length));
    }
    lock (sinkLock) {
      var error = Native.NewError();
      Native.Check(Native.vu_set_log_sink(native, IntPtr.Zero, ref error), error);
      // The previous sink runs on no thread once the call has returned.
      heldSink = native;
    }
  }

  /// <summary>The least severe level the default sink writes (Warning until changed).</summary>
  public static void SetDefaultLogLevel(LogLevel level) {
    var error = Native.NewError();
    Native.Check(Native.vu_set_default_log_level((int)level, ref error), error);
  }

  public static void Setup(string directory) {
    byte[] bytes = Native.Utf8(directory);
    var error = Native.NewError();
    Native.Check(Native.vu_setup(bytes, Native.Length(bytes), ref error), error);
  }

  /// <summary>Makes a row of a 64x14 page fit the page character set; true when it changed.</summary>
  public static bool SanitizeQuarnRow(ref string row, string page) {
    byte[] bytes = Native.Utf8(row), name = Native.Utf8(page);
    int changed;
    var error = Native.NewError();
    Native.Check(Native.vu_sanitize_quarn_row(bytes, Native.Length(bytes), name, Native.Length(name),
                                              out changed, ref error), error);
    row = Encoding.UTF8.GetString(bytes);
    return changed != 0;
  }
}

/// <summary>One field of the dictionary.</summary>
public sealed class Field {
  internal Field(Native.Field field) {
    Name = Native.Text(field.Name, field.NameLength);
    DdeName = Native.Text(field.DdeName, field.DdeNameLength);
    RippleField = Native.Text(field.RippleField, field.RippleFieldLength);
    Fid = field.Fid;
    Type = (FieldType)field.Type;
    Length = field.Length;
    PageRow = field.PageRow;
    PageWidth = field.PageWidth;
  }
  public string Name { get; private set; }
  public string DdeName { get; private set; }
  public string RippleField { get; private set; }  // empty when the file says NULL
  public int Fid { get; private set; }
  public FieldType Type { get; private set; }
  public int Length { get; private set; }
  public int PageRow { get; private set; }
  public int PageWidth { get; private set; }
}

/// <summary>The process's field dictionary, read on first use.</summary>
public sealed class Dictionary {
  readonly IntPtr dictionary;
  Dictionary(IntPtr dictionary) { this.dictionary = dictionary; }

  public static Dictionary Instance() {
    IntPtr dictionary;
    var error = Native.NewError();
    Native.Check(Native.vu_dictionary_instance(out dictionary, ref error), error);
    return new Dictionary(dictionary);
  }
  /// <summary>Destroys the dictionary: every object of the old one is dead from then on.</summary>
  public static void DestroyInstance() { Native.vu_dictionary_destroy_instance(); }

  public int LookupFid(string name, bool nameOnly = true) {
    byte[] bytes = Native.Utf8(name);
    int fid;
    var error = Native.NewError();
    Native.Check(Native.vu_dictionary_lookup_fid(dictionary, bytes, Native.Length(bytes),
                                                 nameOnly ? 1 : 0, out fid, ref error), error);
    return fid;
  }

  /// <summary>The field's name; the FID in decimal for a field not held.</summary>
  public string LookupName(int fid) {
    var buffer = new byte[64];
    for (;;) {
      UIntPtr length;
      var error = Native.NewError();
      int status = Native.vu_dictionary_lookup_name(dictionary, fid, buffer, Native.Length(buffer),
                                                    out length, ref error);
      if (status == Native.ErrorBuffer && (int)length >= buffer.Length) {
        buffer = new byte[(int)length + 1];
        continue;
      }
      Native.Check(status, error);
      return Encoding.UTF8.GetString(buffer, 0, (int)length);
    }
  }

  /// <summary>The field of that name, or null.</summary>
  public Field Find(string name) {
    byte[] bytes = Native.Utf8(name);
    int found;
    Native.Field field;
    var error = Native.NewError();
    Native.Check(Native.vu_dictionary_get_item_by_name(dictionary, bytes, Native.Length(bytes),
                                                       out found, out field, ref error), error);
    return found != 0 ? new Field(field) : null;
  }
  /// <summary>The field of that FID, or null.</summary>
  public Field Find(int fid) {
    int found;
    Native.Field field;
    var error = Native.NewError();
    Native.Check(Native.vu_dictionary_get_item_by_fid(dictionary, fid, out found, out field, ref error),
                 error);
    return found != 0 ? new Field(field) : null;
  }
}

/// <summary>The verdict on a value: valid, the error code, the explanation of a rejection.</summary>
public sealed class Verdict {
  internal Verdict(bool valid, int code, string explanation) {
    Valid = valid;
    Code = code;
    Explanation = explanation;
  }
  public bool Valid { get; private set; }
  public int Code { get; private set; }
  public string Explanation { get; private set; }
}

public static class Validation {
  /// <summary>Checks a value against a type; logs nothing, the verdict explains.</summary>
  public static Verdict Validate(string value, FieldType type) {
    // UTF-16 units, each one character, as the wide validators take them.
    ushort[] units = Array.ConvertAll(value.ToCharArray(), unit => (ushort)unit);
    var buffer = new byte[256];
    for (;;) {
      int valid, code;
      UIntPtr length;
      var error = Native.NewError();
      int status = Native.vu_is_valid_value_explained_w(units, Native.Length(units), (int)type,
                                                        out valid, out code, buffer,
                                                        Native.Length(buffer), out length, ref error);
      if (status == Native.ErrorBuffer && (int)length >= buffer.Length) {
        buffer = new byte[(int)length + 1];
        continue;
      }
      Native.Check(status, error);
      return new Verdict(valid != 0, code, Encoding.UTF8.GetString(buffer, 0, (int)length));
    }
  }
}

/// <summary>The control bytes of a feed.</summary>
public sealed class Parser : IDisposable {
  internal readonly ParserHandle Handle;

  /// <summary>The usual dialect: CSI 0x9B or ESC [, position terminator `, repeat terminator b.</summary>
  public Parser() : this(0x9B, 0x1B, (byte)'[', (byte)'`', (byte)'b') {}
  public Parser(byte oneByteCsi, byte twoByteCsi1, byte twoByteCsi2, byte positionTerminator,
                byte repeatTerminator) {
    var error = Native.NewError();
    Native.Check(Native.vu_parser_create(oneByteCsi, twoByteCsi1, twoByteCsi2, positionTerminator,
                                         repeatTerminator, out Handle, ref error), error);
  }
  public bool UseTwoByteCsi { set { Native.vu_parser_set_use_two_byte_csi(Handle, value ? 1 : 0); } }
  public void Dispose() { Handle.Dispose(); }
}

/// <summary>One piece of a partial update: its position and data.</summary>
public sealed class Piece {
  public Piece(uint position, byte[] data) {
    Position = position;
    Data = data;
  }
  public Piece(uint position, string data) : this(position, Native.Utf8(data)) {}
  public uint Position { get; private set; }
  public byte[] Data { get; private set; }
}

/// <summary>Writes insert messages; what the format cannot carry throws EncoderRefusalException.</summary>
public sealed class InsertEncoder : IDisposable {
  readonly EncoderHandle handle;

  public InsertEncoder(Parser parser) {
    var error = Native.NewError();
    Native.Check(Native.vu_encoder_create(parser.Handle, out handle, ref error), error);
  }

  public void BeginInsert(string header) {
    byte[] bytes = Native.Utf8(header);
    var error = Native.NewError();
    Call(Native.vu_encoder_begin_insert(handle, bytes, Native.Length(bytes), ref error), error);
  }
  public void AddFieldValue(string id, byte[] value) {
    byte[] name = Native.Utf8(id);
    var error = Native.NewError();
    Call(Native.vu_encoder_add_field_value(handle, name, Native.Length(name), value,
                                           Native.Length(value), ref error), error);
  }
  public void AddFieldValue(string id, string value) { AddFieldValue(id, Native.Utf8(value)); }

  /// <summary>A partial update of the pieces in the order given; none is an empty one.</summary>
  public void AddFieldPartialUpdate(string id, params Piece[] pieces) {
    byte[] name = Native.Utf8(id);
    var pinned = new List<GCHandle>();
    try {
      var native = new Native.Piece[Math.Max(pieces.Length, 1)];
      for (int i = 0; i < pieces.Length; ++i) {
        GCHandle data = GCHandle.Alloc(pieces[i].Data, GCHandleType.Pinned);
        pinned.Add(data);
        native[i] = new Native.Piece { Position = pieces[i].Position, Data = data.AddrOfPinnedObject(),
                                       Length = Native.Length(pieces[i].Data) };
      }
      var error = Native.NewError();
      Call(Native.vu_encoder_add_field_partial_update(handle, name, Native.Length(name), native,
                                                      (UIntPtr)pieces.Length, ref error), error);
    } finally {
      foreach (GCHandle data in pinned) data.Free();
    }
  }

  /// <summary>Ends the message with FS and returns its bytes.</summary>
  public byte[] EndInsert() {
    var error = Native.NewError();
    Call(Native.vu_encoder_end_insert(handle, ref error), error);
    UIntPtr length;
    IntPtr data = Native.vu_encoder_get_data(handle, out length);
    return Native.Bytes(data, length);
  }

  public void Dispose() { handle.Dispose(); }

  void Call(int status, Native.Error error) {
    try {
      Native.Check(status, error);
    } catch (VellineException refused) {
      if (refused.Status != Native.ErrorRefused) throw;
      throw new EncoderRefusalException(refused.Message, Native.vu_encoder_get_refusal(handle));
    }
  }
}

public enum FieldKind { Value = 0, Pieces = 1, EmptyPartialUpdate = 2, NoValue = 3 }

/// <summary>One decoded field: its identifier and a value, pieces or neither.</summary>
public sealed class DecodedField {
  internal DecodedField(string id, FieldKind kind, byte[] value, List<Piece> pieces) {
    Id = id;
    Kind = kind;
    Value = value;
    Pieces = pieces;
  }
  public string Id { get; private set; }
  public FieldKind Kind { get; private set; }
  public byte[] Value { get; private set; }  // null unless Kind is Value
  public List<Piece> Pieces { get; private set; }
}

/// <summary>One decoded message.</summary>
public sealed class DecodedMessage {
  internal DecodedMessage(string header, bool decoded, bool complete, string reason,
                          List<DecodedField> fields) {
    Header = header;
    Decoded = decoded;
    Complete = complete;
    Reason = reason;
    Fields = fields;
  }
  public string Header { get; private set; }
  public bool Decoded { get; private set; }
  public bool Complete { get; private set; }
  public string Reason { get; private set; }  // why the decode stopped; empty when it did not
  public List<DecodedField> Fields { get; private set; }
}

/// <summary>Decodes the messages of a stretch of input.</summary>
public sealed class InsertDecoder : IDisposable {
  const int MessageWords = 13, FieldWords = 7, PieceWords = 3;
  readonly DecoderHandle handle;

  public InsertDecoder() {
    var callbacks = new Native.DecoderCallbacks();
    var error = Native.NewError();
    Native.Check(Native.vu_decoder_create(ref callbacks, IntPtr.Zero, out handle, ref error), error);
  }

  /// <summary>Every message of `data`; the rest after the last FS is one more, not complete.</summary>
  public List<DecodedMessage> Decode(Parser parser, byte[] data) {
    Native.DecodeRecords records;
    var error = Native.NewError();
    Native.Check(Native.vu_decoder_decode_records(handle, parser.Handle, data, Native.Length(data), 1,
                                                  UIntPtr.Zero, out records, ref error), error);
    // Every member of the three records is a 32-bit number.
    int[] messages = Words(records.Messages, records.MessageCount, MessageWords);
    int[] fields = Words(records.Fields, records.FieldCount, FieldWords);
    int[] pieces = Words(records.Pieces, records.PieceCount, PieceWords);
    byte[] text = Native.Bytes(records.Text, records.TextLength);
    var result = new List<DecodedMessage>();
    for (int m = 0; m < messages.Length; m += MessageWords) {
      var decodedFields = new List<DecodedField>();
      for (int f = messages[m + 5]; f < messages[m + 6]; ++f) {
        decodedFields.Add(FieldAt(fields, f * FieldWords, pieces, text));
      }
      int flags = messages[m];
      result.Add(new DecodedMessage(Slice(text, messages[m + 3], messages[m + 4]), (flags & 1) != 0,
                                    (flags & 2) != 0, Slice(text, messages[m + 9], messages[m + 10]),
                                    decodedFields));
    }
    return result;
  }

  public void Dispose() { handle.Dispose(); }

  static DecodedField FieldAt(int[] fields, int f, int[] pieces, byte[] text) {
    var kind = (FieldKind)fields[f];
    byte[] value = null;
    if (kind == FieldKind.Value) {
      value = new byte[fields[f + 4] - fields[f + 3]];
      Array.Copy(text, fields[f + 3], value, 0, value.Length);
    }
    var fieldPieces = new List<Piece>();
    for (int p = fields[f + 5]; p < fields[f + 6]; ++p) {
      int at = p * PieceWords;
      var data = new byte[pieces[at + 2] - pieces[at + 1]];
      Array.Copy(text, pieces[at + 1], data, 0, data.Length);
      fieldPieces.Add(new Piece((uint)pieces[at], data));
    }
    return new DecodedField(Slice(text, fields[f + 1], fields[f + 2]), kind, value, fieldPieces);
  }

  static int[] Words(IntPtr array, UIntPtr count, int words) {
    var result = new int[(int)count * words];
    if (result.Length > 0) Marshal.Copy(array, result, 0, result.Length);
    return result;
  }
  static string Slice(byte[] text, int start, int end) {
    return Encoding.UTF8.GetString(text, start, end - start);
  }
}

/// <summary>One problem of an insert, as velline check reports it.</summary>
public sealed class Problem {
  internal Problem(Native.CheckProblem problem) {
    Field = (int)problem.Field;
    Id = Native.Text(problem.Id, problem.IdLength);
    Fid = problem.Held != 0 ? (int?)problem.Fid : null;
    Name = Native.Text(problem.Name, problem.NameLength);
    Kind = Marshal.PtrToStringAnsi(problem.KindName);
    Code = problem.HasCode != 0 ? (int?)problem.Code : null;
    Text = Native.Text(problem.Text, problem.TextLength);
    Explanation = Native.Text(problem.Explanation, problem.ExplanationLength);
  }
  public int Field { get; private set; }       // its place in the insert, from 1; 0 for none
  public string Id { get; private set; }
  public int? Fid { get; private set; }        // null when the dictionary does not hold it
  public string Name { get; private set; }
  public string Kind { get; private set; }     // "not_in_dictionary", "invalid_value", ...
  public int? Code { get; private set; }
  public string Text { get; private set; }
  public string Explanation { get; private set; }
}

/// <summary>Finds the problems of inserts against the dictionary and the partial-update list.</summary>
public sealed class Checker : IDisposable {
  readonly CheckerHandle handle;

  public Checker() {
    var error = Native.NewError();
    Native.Check(Native.vu_checker_create(out handle, ref error), error);
  }

  /// <summary>Decodes and judges one message: whether it decoded, and its problems.</summary>
  public List<Problem> CheckInsert(Parser parser, byte[] message, out bool decoded) {
    int decodedFlag;
    var error = Native.NewError();
    Native.Check(Native.vu_check_insert(handle, parser.Handle, message, Native.Length(message),
                                        out decodedFlag, ref error), error);
    decoded = decodedFlag != 0;
    var problems = new List<Problem>();
    ulong count = (ulong)Native.vu_check_problem_count(handle);
    for (ulong i = 0; i < count; ++i) {
      Native.CheckProblem problem;
      Native.Check(Native.vu_check_get_problem(handle, (UIntPtr)i, out problem, ref error), error);
      problems.Add(new Problem(problem));
    }
    return problems;
  }

  public void Dispose() { handle.Dispose(); }
}

}  // namespace VellineUtils
