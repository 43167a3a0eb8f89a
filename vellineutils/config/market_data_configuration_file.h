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

  // The longest line a file may hold: bytes before its LF (a CR included).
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
  // (a directory, a FIFO, a device: never opened, so never waited for), the
  // file does not open or cannot be read, or a line of it is longer than
  // c_nMaxLineLength (each logged, except the missing directory, which the
  // constructor reported); nothing of the file is parsed then, and the object
  // stays not read. Otherwise the result of DoParseFile. A CR right before a
  // LF is dropped, so CR LF and LF files give the same lines.
  bool ParseFile();

  // Reads lines from `stream` as it delivers them (CRs included). False when
  // a second reading is refused, otherwise the result of DoParseFile.
  bool ParseFile(std::istream& stream);

 protected:
  // Handles one non-empty line.
  virtual void ParseLine(const std::string& strLine) = 0;

  // Marks the file read, then hands every non-empty line of `stream` to
  // ParseLine. True at the end of the stream (or a stream error); false,
  // logged with the file's name and the line's number, at a line longer than
  // c_nMaxLineLength, of which nothing is read and after which the stream is
  // not read further.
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
