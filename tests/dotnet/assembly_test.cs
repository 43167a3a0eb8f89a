// VellineUtils.Net.dll as a C# client uses it, under Mono:
//   mono assembly_test.exe GROUP MARKET_DATA_DIR
// runs one group of checks and exits non-zero when one fails.
using System;
using System.Collections.Generic;
using System.Text;
using VellineUtils;

static class AssemblyTest {
  static int failures = 0;

  static void Check(bool condition, string what) {
    if (condition) return;
    Console.Error.WriteLine("check failed: " + what);
    ++failures;
  }

  // The exception that `action` throws, or null.
  static Exception Thrown(Action action) {
    try {
      action();
    } catch (Exception error) {
      return error;
    }
    return null;
  }

  static void Dictionary(string directory) {
    Library.Setup(directory);
    var dictionary = VellineUtils.Dictionary.Instance();
    Check(dictionary.LookupFid("BID") == 22 && dictionary.LookupFid("77x", false) == 77, "LookupFid");
    Check(dictionary.LookupName(22) == "BID" && dictionary.LookupName(424242) == "424242", "LookupName");
    Field row = dictionary.Find(217);
    Check(row != null && row.Name == "ROW64_3" && row.PageWidth == 64 && row.PageRow == 3, "Find(217)");
    Field bid = dictionary.Find("BID");
    Check(bid != null && bid.Type == FieldType.Price && bid.RippleField == "BID_1", "Find(BID)");
    Check(dictionary.Find("NO_SUCH_FIELD") == null && dictionary.Find(424242) == null, "not held");
    var error = Thrown(() => Library.SetDefaultLogLevel((LogLevel)7)) as VellineException;
    Check(error != null && error.Status == 1 && error.Message.Contains("VU_LOG_DEBUG"), "status");
  }

  static void Validation() {
    var cases = new[] {
      Tuple.Create("101 1/4", FieldType.Price, 0, ""),
      Tuple.Create("101.25", FieldType.Price, 408, "[101.25] is an invalid price"),
      Tuple.Create("25:00", FieldType.Time, 401, "[25:00]"),
      // UTF-16 in, UTF-8 explanation out: the pair is one character.
      Tuple.Create("\U0001F600", FieldType.Integer, 408, "[\U0001F600]"),
    };
    foreach (var testCase in cases) {
      Verdict verdict = VellineUtils.Validation.Validate(testCase.Item1, testCase.Item2);
      Check(verdict.Valid == (testCase.Item3 == 0) && verdict.Code == testCase.Item3 &&
            verdict.Explanation.StartsWith(testCase.Item4) &&
            (verdict.Explanation.Length == 0) == verdict.Valid, "Validate " + testCase.Item1);
    }
    string longValue = new string('x', 400);
    Check(VellineUtils.Validation.Validate(longValue, FieldType.Integer).Explanation.Contains(longValue),
          "a long explanation whole");
  }

  // The sink's delegate outlives a collection while the library holds it.
  static void Logging() {
    var lines = new List<string>();
    Library.SetLogSink((level, line) => lines.Add(level + " " + line));
    GC.Collect();
    GC.WaitForPendingFinalizers();
    string row = "ab";
    Check(Library.SanitizeQuarnRow(ref row, "P") && row == "AB", "sanitized");
    Check(lines.Count == 1 && lines[0].StartsWith("Warning Insert to page P contained lower case"),
          "the line reached the sink");
    Library.SetLogSink(null);
    string other = "{";
    Library.SanitizeQuarnRow(ref other, "P");
    Check(lines.Count == 1, "no line after the sink is reset");
  }

  static void Feed() {
    byte[] message;
    using (var parser = new Parser())
    using (var encoder = new InsertEncoder(parser)) {
      encoder.BeginInsert("QUOTE.A");
      encoder.AddFieldValue("BID", "101 1/4");
      encoder.AddFieldPartialUpdate("ROW64_3", new Piece(5, "RATES"), new Piece(20, "UP"));
      encoder.AddFieldPartialUpdate("STATUS_TEXT");
      var refusal = Thrown(() => encoder.AddFieldValue("ASK", "1\x1e" + "2")) as EncoderRefusalException;
      Check(refusal != null && refusal.Status == 5 && refusal.Refusal == 3, "refusal");
      message = encoder.EndInsert();

      byte[] stream = new byte[message.Length + 5];
      Array.Copy(message, stream, message.Length);
      Array.Copy(message, 0, stream, message.Length, 5);
      using (var decoder = new InsertDecoder()) {
        List<DecodedMessage> messages = decoder.Decode(parser, stream);
        Check(messages.Count == 2 && messages[0].Decoded && messages[0].Complete &&
              !messages[1].Complete, "two messages, the second cut short");
        var seen = new List<string>();
        foreach (DecodedField field in messages[0].Fields) {
          var text = new StringBuilder(field.Id + ":" + field.Kind);
          if (field.Value != null) text.Append("=" + Encoding.UTF8.GetString(field.Value));
          foreach (Piece piece in field.Pieces) {
            text.Append("[" + piece.Position + "," + Encoding.UTF8.GetString(piece.Data) + "]");
          }
          seen.Add(text.ToString());
        }
        Check(string.Join(" ", seen) ==
              "BID:Value=101 1/4 ROW64_3:Pieces[5,RATES][20,UP] STATUS_TEXT:EmptyPartialUpdate",
              "fields: " + string.Join(" ", seen));
        List<DecodedMessage> broken =
            decoder.Decode(parser, Encoding.ASCII.GetBytes("\x1dQUOTE.X\x1e" + "22\x1f" + "1\x1e\x1e" + "25\x1f" + "2\x1c"));
        Check(broken.Count == 1 && !broken[0].Decoded && broken[0].Reason == "RS in the identifier",
              "decode error: " + (broken.Count == 1 ? broken[0].Reason : ""));
      }
    }
    // A disposed object is refused, not used.
    var closed = new Parser();
    closed.Dispose();
    closed.Dispose();
    Check(Thrown(() => new InsertEncoder(closed)) is ObjectDisposedException, "disposed parser");
  }

  static void Checking(string directory) {
    Library.Setup(directory);
    using (var parser = new Parser())
    using (var checker = new Checker()) {
      bool decoded;
      List<Problem> problems = checker.CheckInsert(
          parser, Encoding.ASCII.GetBytes("\x1dQUOTE.A\x1e" + "22\x1f" + "101.25\x1e" + "9999\x1fX\x1c"),
          out decoded);
      Check(decoded && problems.Count == 2, "two problems");
      if (problems.Count == 2) {
        Check(problems[0].Kind == "invalid_value" && problems[0].Code == 408 && problems[0].Fid == 22 &&
              problems[0].Name == "BID" && problems[0].Text == "the value [101.25] is invalid for PRICE",
              "invalid value");
        Check(problems[1].Kind == "not_in_dictionary" && problems[1].Fid == null &&
              problems[1].Field == 2 && problems[1].Code == null, "not in the dictionary");
      }
    }
  }

  static int Main(string[] args) {
    string group = args.Length > 0 ? args[0] : "";
    string directory = args.Length > 1 ? args[1] : ".";
    switch (group) {
      case "dictionary": Dictionary(directory); break;
      case "validation": Validation(); break;
      case "logging": Logging(); break;
      case "feed": Feed(); break;
      case "checking": Checking(directory); break;
      default:
        Console.Error.WriteLine("usage: assembly_test dictionary|validation|logging|feed|checking DIR");
        return 2;
    }
    if (failures > 0) Console.Error.WriteLine(group + ": " + failures + " checks failed");
    return failures > 0 ? 1 : 0;
  }
}
