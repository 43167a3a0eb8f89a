// Reading the messages of a capture on several threads: a raw file is cut
// at message boundaries into ranges of about 32 KB, the ranges
// are decoded and reported on worker threads, each into memory, and their
// output is written in input order, so that it is byte for byte what one
// thread writes. Other inputs (pipes, hexadecimal text) and one job are
// read as they arrive, on the calling thread.
#ifndef VELLINE_TOOLS_MESSAGES_PARALLEL_READING_H_
#define VELLINE_TOOLS_MESSAGES_PARALLEL_READING_H_

#include <cstddef>
#include <functional>
#include <string>

#include "io/input_stream.h"
#include "messages/message_input.h"
#include "messages/naming_decoder.h"

// What a report counted in a range or a source.
struct CMessageCounts {
  std::size_t m_nMessages = 0;
  std::size_t m_nProblems = 0;
  void Add(const CMessageCounts& counts) {
    m_nMessages += counts.m_nMessages;
    m_nProblems += counts.m_nProblems;
  }
};

// Reports one decoded message, counting into the counts of its range.
typedef std::function<void(const CInsertMessage&, EDecodeResult, CNamingDecoder&, CMessageCounts&)>
    CountedReport;
// Makes the report of one range, on the thread that reads it: what it
// holds is its own, so reports of different ranges may run at once.
typedef std::function<CountedReport()> ReportMaker;

// Calls `fnRange` for the ranges of the raw file read from `stream` (from
// its start), each at least `nSize` bytes but the last, which ends at the
// end of the file. Returns false after a read error.
bool CutIntoRanges(CInputStream& stream, unsigned long long nSize,
                   const std::function<void(const CMessageRange&)>& fnRange);

// The number of threads to read with, at most c_nMostJobs: `nRequested`
// when it is not 0; else the number of cores for raw input from regular
// files of more than 8 MB together, 1 otherwise. Always 1 when
// `bInOrderOnly` (a selection that counts messages across the input).
unsigned ChooseJobs(unsigned nRequested, const CInputOptions& options, bool bInOrderOnly);

// Decodes every message of every source as DecodeEachMessage does, with
// `nJobs` threads for raw regular files, and calls `fnSourceRead` with the
// counts of each source read. Standard output and error lines written by
// the reports are kept in input order.
void DecodeEachMessageOnThreads(
    CToolContext& context, const CInputOptions& options, const CAppendixA* pDictionary,
    bool bProtocolLog, unsigned nJobs, const ReportMaker& fnMakeReport,
    const std::function<void(const std::string&, const CMessageCounts&)>& fnSourceRead);

#endif  // VELLINE_TOOLS_MESSAGES_PARALLEL_READING_H_
