#include "messages/parallel_reading.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "io/input_stream.h"
#include "io/output.h"
#include "vellineutils/feed/insert_reader.h"

namespace {

constexpr unsigned long long c_nRangeSize = 128 * 1024;
// The longest range read on a worker, whose output is held until written.
constexpr unsigned long long c_nMostHeldRange = 8 * c_nRangeSize;
constexpr unsigned long long c_nParallelFrom = 8ull << 20;
// The most threads: beyond them a capture is read no faster (the output is
// written by one), and each costs memory for the ranges it holds.
constexpr unsigned c_nMostJobs = 16;

// One range and what reading it gave.
struct CRangeJob {
  CMessageRange m_range;
  std::string m_strOutput;
  std::string m_strErrors;
  CMessageCounts m_counts;
  std::exception_ptr m_pError;
  bool m_bDone = false;
};

// The ranges of one file in flight: cut on the calling thread, read by the
// workers, written by the calling thread in order. At most two more than
// there are workers wait, so that memory stays bounded.
class CRangeQueue {
 public:
  CRangeQueue(CToolContext& context, const CInputOptions& options, const std::string& strName,
              const CAppendixA* pDictionary, bool bProtocolLog, const ReportMaker& fnMakeReport,
              unsigned nJobs)
      : m_context(context), m_options(options), m_strName(strName), m_pDictionary(pDictionary),
        m_bProtocolLog(bProtocolLog), m_fnMakeReport(fnMakeReport), m_nMostWaiting(nJobs + 2) {
    for (unsigned i = 0; i < nJobs; ++i) m_vecWorkers.emplace_back([this] { Work(); });
  }

  ~CRangeQueue() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bClosed = true;
    }
    m_ready.notify_all();
    for (std::thread& worker : m_vecWorkers) worker.join();
  }

  // Queues a range, writing out the oldest ones first while too many wait.
  // A range that holds a large message is read on the calling thread once
  // every range before it is written, its output written as it comes: held
  // in memory, the output of one message could grow without bound.
  void Add(const CMessageRange& range) {
    if (range.m_nLength > c_nMostHeldRange) {
      Finish();
      ReadRange(range, m_counts);
      return;
    }
    while (m_jobs.size() >= m_nMostWaiting) WriteOldest();
    std::unique_ptr<CRangeJob> pJob;
    if (m_vecFree.empty()) {
      pJob = std::make_unique<CRangeJob>();
      // Room for the output of most ranges at once, so that it is not
      // grown on one worker's heap and again on another's.
      pJob->m_strOutput.reserve(4 * c_nRangeSize);
    } else {
      pJob = std::move(m_vecFree.back());
      m_vecFree.pop_back();
    }
    pJob->m_range = range;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_pending.push_back(pJob.get());
    }
    m_jobs.push_back(std::move(pJob));
    m_ready.notify_one();
  }

  // Writes out every range; returns the counts of all.
  const CMessageCounts& Finish() {
    while (!m_jobs.empty()) WriteOldest();
    return m_counts;
  }

 private:
  void WriteOldest() {
    CRangeJob& job = *m_jobs.front();
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_done.wait(lock, [&job] { return job.m_bDone; });
    }
    if (job.m_pError) std::rethrow_exception(job.m_pError);
    COutput& output = StandardOutput();
    output.Write(job.m_strOutput);
    output.EndMessage();
    if (!job.m_strErrors.empty()) {
      std::fwrite(job.m_strErrors.data(), 1, job.m_strErrors.size(), stderr);
    }
    m_counts.Add(job.m_counts);
    // Kept with the room of its strings for a later range.
    job.m_strOutput.clear();
    job.m_strErrors.clear();
    job.m_counts = CMessageCounts();
    job.m_bDone = false;
    m_vecFree.push_back(std::move(m_jobs.front()));
    m_jobs.pop_front();
  }

  void Work() {
    for (;;) {
      CRangeJob* pJob = nullptr;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait(lock, [this] { return m_bClosed || !m_pending.empty(); });
        if (m_pending.empty()) return;
        pJob = m_pending.front();
        m_pending.pop_front();
      }
      Read(*pJob);
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        pJob->m_bDone = true;
      }
      m_done.notify_all();
    }
  }

  // Reads a range on this thread, its output going wherever this thread's
  // output goes, counting into `counts`.
  void ReadRange(const CMessageRange& range, CMessageCounts& counts) {
    const CountedReport fnReport = m_fnMakeReport();
    ReadMessageRange(m_context, m_options, m_strName, range,
                     MakeDecodingHandler(m_context, m_options, m_pDictionary, m_bProtocolLog,
                                         [&](const CInsertMessage& message, EDecodeResult eResult,
                                             CNamingDecoder& decoder) {
                                           fnReport(message, eResult, decoder, counts);
                                         }));
  }

  void Read(CRangeJob& job) {
    try {
      CThreadOutput redirect(job.m_strOutput, job.m_strErrors);
      ReadRange(job.m_range, job.m_counts);
      redirect.Flush();
    } catch (...) {
      job.m_pError = std::current_exception();
    }
  }

  CToolContext& m_context;
  const CInputOptions& m_options;
  const std::string& m_strName;
  const CAppendixA* m_pDictionary;
  bool m_bProtocolLog;
  const ReportMaker& m_fnMakeReport;
  const std::size_t m_nMostWaiting;
  std::deque<std::unique_ptr<CRangeJob>> m_jobs;  // in input order; the calling thread's
  std::vector<std::unique_ptr<CRangeJob>> m_vecFree;  // written out, for reuse
  CMessageCounts m_counts;

  std::mutex m_mutex;
  std::condition_variable m_ready;  // a range to read, or the end
  std::condition_variable m_done;   // a range read
  std::deque<CRangeJob*> m_pending;
  bool m_bClosed = false;
  std::vector<std::thread> m_vecWorkers;
};

bool IsRawRegularFile(const CInputOptions& options, const std::string& strName,
                      unsigned long long* pSize) {
  if (options.m_bHex || strName == "-") return false;
  const CInputStream stream(strName);
  if (!stream.IsRegularFile()) return false;
  if (pSize) *pSize = stream.Size();
  return true;
}

}  // namespace

bool CutIntoRanges(CInputStream& stream, unsigned long long nSize,
                   const std::function<void(const CMessageRange&)>& fnRange) {
  std::vector<char> vecBlock(1 << 20);
  CMessageRange range;
  unsigned long long nBlockOffset = 0;
  std::size_t nMessages = 0;
  // Only the message ends matter here: each block is dropped once looked at.
  insert_format::CMessageSplitter splitter;
  for (std::size_t nRead; (nRead = stream.Read(vecBlock.data(), vecBlock.size())) > 0;
       nBlockOffset += nRead) {
    const unsigned char* pBlock = reinterpret_cast<const unsigned char*>(vecBlock.data());
    insert_format::SMessageSpan span;
    while (splitter.Next(pBlock, nRead, false, span) == insert_format::CMessageSplitter::eMessage) {
      ++nMessages;
      if (span.nEnd - range.m_nOffset < nSize) continue;
      range.m_nLength = span.nEnd - range.m_nOffset;
      fnRange(range);
      range.m_nOffset = span.nEnd;
      range.m_nFirstNumber += nMessages;
      nMessages = 0;
    }
    splitter.Drop(nRead);
  }
  if (!stream.Error().empty()) return false;
  range.m_nLength = nBlockOffset - range.m_nOffset;
  if (range.m_nLength != 0 || range.m_nOffset == 0) fnRange(range);
  return true;
}

unsigned ChooseJobs(unsigned nRequested, const CInputOptions& options, bool bInOrderOnly) {
  if (bInOrderOnly) return 1;
  if (nRequested != 0) return std::min(nRequested, c_nMostJobs);
  unsigned long long nTotal = 0;
  for (const std::string& strName : options.m_vecSources) {
    unsigned long long nSize = 0;
    if (!IsRawRegularFile(options, strName, &nSize)) return 1;
    nTotal += nSize;
  }
  if (options.m_vecSources.empty() || nTotal <= c_nParallelFrom) return 1;
  const unsigned nCores = std::thread::hardware_concurrency();
  return nCores == 0 ? 1 : std::min(nCores, c_nMostJobs);
}

void DecodeEachMessageOnThreads(
    CToolContext& context, const CInputOptions& options, const CAppendixA* pDictionary,
    bool bProtocolLog, unsigned nJobs, const ReportMaker& fnMakeReport,
    const std::function<void(const std::string&, const CMessageCounts&)>& fnSourceRead) {
  std::vector<std::string> vecSources = options.m_vecSources;
  if (vecSources.empty()) vecSources.push_back("-");
  CInputOptions one = options;
  for (const std::string& strName : vecSources) {
    one.m_vecSources.assign(1, strName);
    if (nJobs <= 1 || !IsRawRegularFile(options, strName, nullptr)) {
      const CountedReport fnReport = fnMakeReport();
      CMessageCounts counts;
      DecodeEachMessage(
          context, one, pDictionary, bProtocolLog,
          [&](const CInsertMessage& message, EDecodeResult eResult, CNamingDecoder& decoder) {
            fnReport(message, eResult, decoder, counts);
          },
          [&](const std::string& strSource) { fnSourceRead(strSource, counts); });
      continue;
    }
    CInputStream stream(strName);
    CRangeQueue queue(context, one, strName, pDictionary, bProtocolLog, fnMakeReport, nJobs);
    if (!CutIntoRanges(stream, c_nRangeSize,
                       [&queue](const CMessageRange& range) { queue.Add(range); })) {
      context.ReportInputError(stream.Name() + ": " + stream.Error());
    }
    fnSourceRead(stream.Name(), queue.Finish());
  }
}
