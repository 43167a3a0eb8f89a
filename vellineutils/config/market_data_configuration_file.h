// The base class of the configuration files read from the market data
// directory (the field dictionary, the partial-update list, or a client's own).
//
// It owns the process-wide directory set once with Setup(), forms a file's
// path name, reads a file line by line handing every non-empty line to the
// derived class, and refuses a second reading when the class allows only one.
// Problems are logged and reported by a bool result; this class raises
// nothing of its own but std::bad_alloc when memory runs out (never taken for
// the end of the file) and std::logic_error for a reading that a derived
// class refuses on the calling thread (CAppendixP, from inside its notifier),
// and an error raised by ParseLine passes to the caller.
//
// Threads: Setup and every reading (ParseFile) run while no other thread uses
// the configuration files. GetPathName writes the object's own copy of the
// path: not from two threads at once on one object.
#ifndef VELLINEUTILS_CONFIG_MARKET_DATA_CONFIGURATION_FILE_H_
#define VELLINEUTILS_CONFIG_MARKET_DATA_CONFIGURATION_FILE_H_

#include <cstddef>
#include <istream>
#include <string>

#include "vellineutils/export.h"

// How a reading of a configuration file went: whether the file was read,
// and if not why; which lines it left out; the line that ended it by an
// error. A plain value: copies keep what it says.
class CConfigurationReading {
 public:
  enum EOutcome {
    eNotRead = 0,      // no reading has been made
    eRead = 1,         // read; GetLinesLeftOut() lines could not be and were left out
    eNoDirectory = 2,  // no market data directory is set
    eMissing = 3,      // the file does not exist
    eNotRegular = 4,   // the path names a directory, a FIFO, a device: not read
    eUnreadable = 5,   // the file exists but does not open, or cannot be read
    eLineError = 6,    // a line raised an error that ended the reading (GetLine())
  };

  EOutcome GetOutcome() const { return m_eOutcome; }
  // True for a reading that took every line of its file.
  bool IsComplete() const { return m_eOutcome == eRead && m_nLinesLeftOut == 0; }
  // The path read; the file's name for a reading of a caller's stream.
  const std::string& GetPathName() const { return m_strPathName; }
  // The first line left out (eRead) or the line that ended the reading
  // (eLineError), counted from 1 with empty lines; 0 for none.
  std::size_t GetLine() const { return m_nLine; }
  std::size_t GetLinesLeftOut() const { return m_nLinesLeftOut; }
  // What went wrong, in words, naming the file and the line ("PATH:LINE:
  // ..."); the empty string for a complete reading or none.
  const std::string& GetErrorText() const { return m_strErrorText; }
  // What is wrong with the line of GetLine(), in words, without the path
  // and the line's number; empty when no line is named.
  const std::string& GetLineProblem() const { return m_strLineProblem; }

  CConfigurationReading() = default;
  CConfigurationReading(EOutcome eOutcome, const std::string& strPathName,
                        const std::string& strErrorText)
      : m_eOutcome(eOutcome), m_strPathName(strPathName), m_strErrorText(strErrorText) {}

  // Records a line that could not be read and was left out; the first one
  // gives the message, which counts the others.
  void AddLineLeftOut(std::size_t nLine, const std::string& strProblem) {
    if (m_nLinesLeftOut++ == 0) {
      m_nLine = nLine;
      m_strLineProblem = strProblem;
      m_strFirstLine = LineText(nLine, strProblem);
    }
    m_strErrorText = m_strFirstLine;
    if (m_nLinesLeftOut > 1) {
      m_strErrorText += " (" + std::to_string(m_nLinesLeftOut) + " lines left out)";
    }
  }
  // Records the line whose error ended the reading.
  void EndAtLine(std::size_t nLine, const std::string& strProblem) {
    m_eOutcome = eLineError;
    m_nLine = nLine;
    m_strLineProblem = strProblem;
    m_strErrorText = LineText(nLine, strProblem);
  }

 private:
  std::string LineText(std::size_t nLine, const std::string& strProblem) const {
    return m_strPathName + ":" + std::to_string(nLine) + ": " + strProblem;
  }

  EOutcome m_eOutcome = eNotRead;
  std::string m_strPathName;
  std::size_t m_nLine = 0;
  std::size_t m_nLinesLeftOut = 0;
  std::string m_strErrorText;
  std::string m_strFirstLine;  // the message of the first line left out
  std::string m_strLineProblem;
};

class VELLINEUTILS_API CMarketDataConfigurationFile {
 public:
  // Logs "No directory specified to read %s from." when no directory is set.
  // Reads nothing: derived classes call ParseFile() from their constructors.
  CMarketDataConfigurationFile(const std::string& strFileName, const std::string& strDescription,
                               bool bAllowReparse);
  // Copies all members, the read flag included.
  CMarketDataConfigurationFile(const CMarketDataConfigurationFile& other) = default;
  CMarketDataConfigurationFile& operator=(const CMarketDataConfigurationFile& other) = default;
  virtual ~CMarketDataConfigurationFile();

  // The longest line a file may hold: bytes before its LF (a CR included,
  // unless ParseFile() drops it).
  static constexpr std::size_t c_nMaxLineLength = 1048576;

  const std::string& GetFileName() const { return m_strFileName; }
  const std::string& GetDescription() const { return m_strDescription; }

  // The directory followed by the file name (the bare name while no directory
  // is set). The reference is valid until the next call or the object's end.
  const std::string& GetPathName() const;

  // Sets the market data directory once per process: the first non-empty
  // argument is kept, with the platform's path separator appended when it
  // does not end in one; later calls change nothing.
  static void Setup(const std::string& strDirectory);

  // Both forms first raise std::logic_error, having logged and read
  // nothing, when a reading of this object is refused on this thread.
  //
  // Reads the file from the market data directory. False when a second
  // reading is refused, no directory is set, the path names no regular file
  // (a directory, a FIFO, a device: never opened, so never waited for), or
  // the file does not open or cannot be read (each logged, except the
  // missing directory, which the constructor reported); nothing of the file
  // is parsed then, and the object stays not read. Otherwise the result of
  // DoParseFile. A CR right before a LF is dropped, so CR LF and LF files
  // give the same lines; no more than c_nMaxLineLength + 2 bytes of a line
  // are held, so a line too long costs no more memory than the limit.
  bool ParseFile();

  // Reads lines from `stream` as it delivers them (CRs included). False when
  // a second reading is refused, otherwise the result of DoParseFile.
  bool ParseFile(std::istream& stream);

  // How the last reading of this object went (both forms of ParseFile; one
  // refused leaves the account as it was). eNotRead before the first and
  // for a copy, which has no account of its own.
  CConfigurationReading GetLastReading() const;

  // The account of the last reading made on this thread by any file, also
  // one whose object is gone: a field dictionary whose construction a line
  // ended raises the line's error and leaves its account here.
  static CConfigurationReading GetLastReadingOnThisThread();

 protected:
  // Handles one non-empty line.
  virtual void ParseLine(const std::string& strLine) = 0;

  // Marks the file read, then hands every non-empty line of `stream` to
  // ParseLine. True at the end of the stream (or a stream error). A line
  // longer than c_nMaxLineLength bytes (a CR that it keeps included) is left
  // out, logged with the file's name and the line's number, and counted in
  // the reading's account; the lines after it are read. An error raised by
  // ParseLine ends the reading and passes to the caller, the line's number
  // kept in the account.
  virtual bool DoParseFile(std::istream& stream);

 private:
  bool MayParseFile();

  static std::string s_strMarketDataDir;

  std::string m_strFileName;
  std::string m_strDescription;
  mutable std::string m_strPathName;
  bool m_bAllowReparse;
  bool m_bParsed;
};

#endif  // VELLINEUTILS_CONFIG_MARKET_DATA_CONFIGURATION_FILE_H_
