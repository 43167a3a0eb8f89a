// The first client in C#, over VellineUtils.Net.dll: the same steps and the
// same output as first_client.cpp.
//   mono first_client.exe MARKET_DATA_DIR
using System;
using System.Text;
using VellineUtils;

static class FirstClient {
  static void Validate(string value, FieldType type) {
    Verdict verdict = Validation.Validate(value, type);  // logs nothing: the verdict explains
    Console.WriteLine("[{0}] for BID: {1}", value,
                      verdict.Valid ? "valid" : verdict.Code + ", " + verdict.Explanation);
  }

  static int Main(string[] args) {
    Library.Setup(args.Length > 0 ? args[0] : "/srv/marketdata");
    Field bid = Dictionary.Instance().Find("BID");
    if (bid == null) {
      Console.Error.WriteLine("no BID in the dictionary");
      return 1;
    }
    Console.WriteLine("BID: FID {0}, type {1}, length {2}", bid.Fid, (int)bid.Type, bid.Length);

    Validate("101 1/4", bid.Type);
    Validate("101.25", bid.Type);

    using (var parser = new Parser())  // the usual dialect
    using (var encoder = new InsertEncoder(parser))
    using (var checker = new Checker())
    using (var decoder = new InsertDecoder()) {
      encoder.BeginInsert("QUOTE.A");
      encoder.AddFieldValue("BID", "101 1/4");
      encoder.AddFieldValue("9999", "X");
      encoder.AddFieldPartialUpdate("ROW64_3", new Piece(5, "RATES"));
      byte[] message = encoder.EndInsert();
      Console.WriteLine("encoded QUOTE.A: {0} bytes", message.Length);

      bool decoded;
      foreach (Problem problem in checker.CheckInsert(parser, message, out decoded)) {
        Console.WriteLine("problem: field {0} {1} {2}: {3}", problem.Field, problem.Id, problem.Kind,
                          problem.Text);
      }

      foreach (DecodedMessage decodedMessage in decoder.Decode(parser, message)) {
        Console.WriteLine("decoded " + decodedMessage.Header);
        foreach (DecodedField field in decodedMessage.Fields) {
          var line = new StringBuilder("  " + field.Id + " =");
          if (field.Kind == FieldKind.Value) line.Append(" " + Encoding.UTF8.GetString(field.Value));
          foreach (Piece piece in field.Pieces) {
            line.AppendFormat(" [{0}: {1}]", piece.Position, Encoding.UTF8.GetString(piece.Data));
          }
          Console.WriteLine(line);
        }
      }
    }

    string row = "Rates are {indicative}";
    bool changed = Library.SanitizeQuarnRow(ref row, "PAGE.SAMPLE");
    Console.WriteLine("sanitized: " + row + (changed ? " (changed)" : ""));
    return 0;
  }
}
