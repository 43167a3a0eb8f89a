#include "messages/parallel_reading.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "io/input_stream.h"
#include "io/output.h"
#include "vellineutils/feed/insert_reader.h"

namespace {

constexpr unsigned long long c_nRangeSize = 32 * 1024;
// The longest range read on a worker, whose output is held until written.
constexpr unsigned long long c_nMostHeldRange = 8 * c_nRangeSize;
constexpr unsigned long long c_nParallelFrom = 8ull << 20;
// The most output held in all for ranges not yet written: a damaged range
// may write many times its own size.
constexpr std::size_t c_nHeldOutputBudget = 16 << 20;
// Output is held in pieces of about this size (a writer's buffer).
constexpr std::size_t c_nPieceSize = 64 * 1024;

// A piece of a range's output, for standard output or standard error.
struct CHeldPiece {
  std::string m_strBytes;
  bool m_bError = false;
};

// One range and what reading it gave.
struct CRangeJob {
  CMessageRange m_range;
  std::deque<CHeldPiece> m_pieces;  // held until the range is written
  CMessageCounts m_counts;
  std::exception_ptr m_pError;
  bool m_bDone = false;
};

// The ranges of one file in flight: cut on the calling thread, read by the
// workers, written by the calling thread in order. At most two more than
// there are workers wait, and their output held in memory has a budget: a
// worker whose range is not being written waits while the budget is spent,
// and the calling thread, which waits for the output of the range it
// writes, writes it as it comes.
class CRangeQueue {
 public:
  CRangeQueue(CToolContext& context, const CInputOptions& options, const std::string& strName,
              const CAppendixA* pDictionary, bool bProtocolLog, const ReportMaker& fnMakeReport,
              unsigned nJobs)
      : m_context(context),
        m_options(options),
        m_strName(strName),
        m_pDictionary(pDictionary),
        m_bProtocolLog(bProtocolLog),
        m_fnMakeReport(fnMakeReport),
        m_nMostWaiting(nJobs + 2) {
    for (unsigned i = 0; i < nJobs; ++i) m_vecWorkers.emplace_back([this] { Work(); });
  }

  // Ranges not yet read are dropped (after an error), and so is the output
  // of those being read.
  ~CRangeQueue() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bClosed = true;
      m_pending.clear();
    }
    m_ready.notify_all();
    m_room.notify_all();
    for (std::thread& worker : m_vecWorkers) worker.join();
  }

  // Queues a range, writing out the oldest ones first while too many wait
  // or their output fills the budget.
  // A range that holds a large message is read on the calling thread once
  // every range before it is written, its output written as it comes: held
  // in memory, the output of one message could grow without bound.
  void Add(const CMessageRange& range) {
    if (range.m_nLength > c_nMostHeldRange) {
      Finish();
      ReadRange(range, m_counts);
      return;
    }
    while (m_jobs.size() >= m_nMostWaiting || (!m_jobs.empty() && IsBudgetSpent())) {
      WriteOldest();
    }
    std::unique_ptr<CRangeJob> pJob;
    if (m_vecFree.empty()) {
      pJob = std::make_unique<CRangeJob>();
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
  // The output of one range, handed to the queue on the worker that reads it.
  class CJobSink : public COutputSink {
   public:
    CJobSink(CRangeQueue& queue, CRangeJob& job) : m_queue(queue), m_job(job) {}
    void TakeOutput(std::string_view bytes) override { m_queue.Hold(m_job, bytes, false); }
    void TakeErrorLine(const std::string& strLine) override {
      m_queue.Hold(m_job, strLine + '\n', true);
    }

   private:
    CRangeQueue& m_queue;
    CRangeJob& m_job;
  };

  bool IsBudgetSpent() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nHeld >= c_nHeldOutputBudget;
  }

  // Holds output of `job`, then waits while the budget is spent, unless
  // `job` is the range being written.
  void Hold(CRangeJob& job, std::string_view bytes, bool bError) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_bClosed) return;
    std::deque<CHeldPiece>& pieces = job.m_pieces;
    if (pieces.empty() || pieces.back().m_bError != bError ||
        pieces.back().m_strBytes.size() + bytes.size() > c_nPieceSize) {
      pieces.emplace_back();
      pieces.back().m_bError = bError;
      // The room of a piece written out, so that memory is not taken anew
      // from one worker's heap after another's.
      if (!m_vecSpare.empty()) {
        pieces.back().m_strBytes.swap(m_vecSpare.back());
        m_vecSpare.pop_back();
      }
    }
    pieces.back().m_strBytes.append(bytes);
    m_nHeld += bytes.size();
    if (m_pWriting == &job) {
      if (m_nHeld >= c_nHeldOutputBudget) m_done.notify_all();
      return;
    }
    if (m_nHeld < c_nHeldOutputBudget) return;
    ++m_nWaitingForRoom;
    m_room.wait(lock, [this, &job] {
      return m_bClosed || m_nHeld < c_nHeldOutputBudget || m_pWriting == &job;
    });
    --m_nWaitingForRoom;
  }

  // Writes the output of the oldest range as it is held, until the range
  // is read.
  void WriteOldest() {
    CRangeJob& job = *m_jobs.front();
    std::deque<CHeldPiece> taken;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_pWriting = &job;
    if (m_nWaitingForRoom != 0) m_room.notify_all();
    for (;;) {
      m_done.wait(lock, [this, &job] {
        return job.m_bDone || (!job.m_pieces.empty() && m_nHeld >= c_nHeldOutputBudget);
      });
      if (job.m_pieces.empty()) break;
      taken.swap(job.m_pieces);
      for (const CHeldPiece& piece : taken) m_nHeld -= piece.m_strBytes.size();
      if (m_nWaitingForRoom != 0 && m_nHeld < c_nHeldOutputBudget) m_room.notify_all();
      lock.unlock();
      WritePieces(taken);
      lock.lock();
      // The room of each piece for later ones.
      for (CHeldPiece& piece : taken) {
        if (piece.m_strBytes.capacity() <= c_nPieceSize) {
          m_vecSpare.push_back(std::move(piece.m_strBytes));
        }
      }
      taken.clear();
    }
    m_pWriting = nullptr;
    lock.unlock();
    if (job.m_pError) std::rethrow_exception(job.m_pError);
    StandardOutput().EndMessage();
    m_counts.Add(job.m_counts);
    job.m_counts = CMessageCounts();
    job.m_bDone = false;
    m_vecFree.push_back(std::move(m_jobs.front()));
    m_jobs.pop_front();
  }

  static void WritePieces(std::deque<CHeldPiece>& pieces) {
    COutput& output = StandardOutput();
    for (CHeldPiece& piece : pieces) {
      if (piece.m_bError) {
        std::fwrite(piece.m_strBytes.data(), 1, piece.m_strBytes.size(), stderr);
      } else {
        output.Write(piece.m_strBytes);
      }
      piece.m_strBytes.clear();
    }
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
      CJobSink sink(*this, job);
      CThreadOutput redirect(sink);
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
  std::deque<std::unique_ptr<CRangeJob>> m_jobs;      // in input order; the calling thread's
  std::vector<std::unique_ptr<CRangeJob>> m_vecFree;  // written out, for reuse
  CMessageCounts m_counts;

  std::mutex m_mutex;
  std::condition_variable m_ready;  // a range to read, or the end
  std::condition_variable m_done;   // a range read, or output held
  std::condition_variable m_room;   // output written, or another range to write
  std::deque<CRangeJob*> m_pending;
  std::size_t m_nHeld = 0;                // bytes of output held by the ranges in flight
  std::vector<std::string> m_vecSpare;    // the room of pieces written out
  unsigned m_nWaitingForRoom = 0;         // workers waiting while the budget is spent
  const CRangeJob* m_pWriting = nullptr;  // the range whose output is being written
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
