/*
 * Keeps the latest state per key, the recent problems and a numbered backlog of events, and serves
 * them to browsers as a page and as an event stream. Publish, Drop and Problem change the state
 * and queue the matching event under one hold of m_mutex. Each connection to /events has its own
 * position and pulls from the backlog through NextEvents, woken by m_changed. A new connection, or
 * one whose next event has left the backlog, gets a snapshot instead.
 */
#include "io/live_view.h"

#include <chrono>

#include <httplib.h>

namespace {

// A client waits this long for an event before it is sent a comment, which
// also tells the server when the client has gone.
constexpr std::chrono::seconds c_keepAlive(10);

std::string EventText(const std::string& strName, const std::string& strJson) {
  // The empty line ends the event. strJson must be a single line, since a line break in it would
  // end the data field early.
  return "event: " + strName + "\ndata: " + strJson + "\n\n";
}

// Nothing of the page is loaded from elsewhere, and nothing else may run.
void AddSafetyHeaders(httplib::Response& response) {
  response.set_header("Cache-Control", "no-store");
  response.set_header("X-Content-Type-Options", "nosniff");
  response.set_header("Content-Security-Policy",
                      "default-src 'none'; script-src 'self'; style-src 'unsafe-inline'; "
                      "connect-src 'self'; img-src 'none'");
}

}  // namespace

class CLiveView::CServer : public httplib::Server {};

CLiveView::CLiveView(
    std::function<std::string(const std::string&, const std::string&)> fnPage,
    std::string strScript)
    : m_pServer(new CServer), m_fnPage(std::move(fnPage)), m_strScript(std::move(strScript)) {}

// Defined here and not in the header, because unique_ptr needs the complete CServer to delete it.
CLiveView::~CLiveView() {
  // stop() makes listen_after_bind return, without which the join would wait for ever. After a
  // Wait() that has ended, the thread is no longer joinable and the join is skipped.
  m_pServer->stop();
  if (m_thread.joinable()) m_thread.join();
}

int CLiveView::Start(const std::string& strHost, int nPort) {
  m_pServer->Get("/", [this](const httplib::Request&, httplib::Response& response) {
    std::string strRecords, strProblems;
    {
      // Held only while the fragments are gathered; m_fnPage runs after the lock is released, so
      // building a page does not hold up Publish. Requests are served on several threads, so
      // m_fnPage must bear being called by two at once.
      std::lock_guard<std::mutex> lock(m_mutex);
      for (const auto& entry : m_mapEntries) strRecords += entry.second.strHtml;
      for (const SEntry& problem : m_problems) strProblems += problem.strHtml;
    }
    AddSafetyHeaders(response);
    response.set_content(m_fnPage(strRecords, strProblems), "text/html; charset=utf-8");
  });
  m_pServer->Get("/script.js", [this](const httplib::Request&, httplib::Response& response) {
    AddSafetyHeaders(response);
    response.set_content(m_strScript, "text/javascript; charset=utf-8");
  });
  m_pServer->Get("/events", [this](const httplib::Request&, httplib::Response& response) {
    AddSafetyHeaders(response);
    // The provider is called again and again after this handler has returned, so the position
    // lives on the heap, shared by the copies of the lambda: one pair for each connection.
    auto pNext = std::make_shared<std::uint64_t>(0);
    auto pFirst = std::make_shared<bool>(true);
    response.set_chunked_content_provider(
        "text/event-stream", [this, pNext, pFirst](std::size_t, httplib::DataSink& sink) {
          std::string strText = NextEvents(*pNext, *pFirst);
          if (strText.empty()) strText = ": waiting\n\n";
          // A failed write returns false, which ends this client's stream.
          return sink.write(strText.data(), strText.size());
        });
  });
  // Bound on the caller's thread, before the serving thread starts, so that a failure and the port
  // chosen for 0 are known on return.
  const int nBound = nPort == 0 ? m_pServer->bind_to_any_port(strHost)
                                : (m_pServer->bind_to_port(strHost, nPort) ? nPort : -1);
  if (nBound < 0) return -1;
  m_thread = std::thread([this] { m_pServer->listen_after_bind(); });
  return nBound;
}

void CLiveView::Wait() {
  if (m_thread.joinable()) m_thread.join();
}

void CLiveView::Publish(const std::string& strKey, const std::string& strHtml,
                        const std::string& strJson) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // State and event change under the same lock, so a snapshot either holds this change and a
  // position after its event, or neither.
  m_mapEntries[strKey] = SEntry{strHtml, strJson};
  Send("record", strJson);
}

void CLiveView::Drop(const std::string& strKey, const std::string& strJson) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // An unknown key is no error: nothing is erased, and the event is still sent.
  m_mapEntries.erase(strKey);
  Send("dropped", strJson);
}

void CLiveView::Problem(const std::string& strHtml, const std::string& strJson) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_problems.push_back(SEntry{strHtml, strJson});
  if (m_problems.size() > c_nProblems) m_problems.pop_front();
  Send("problem", strJson);
}

// The caller must hold m_mutex. The event's number is m_nSent before the increment: the 1001st
// event has number 1000 and pushes out number 0.
void CLiveView::Send(const std::string& strName, const std::string& strJson) {
  m_backlog.push_back(SEvent{strName, strJson});
  if (m_backlog.size() > c_nBacklog) m_backlog.pop_front();
  ++m_nSent;
  m_changed.notify_all();
}

// Needs m_mutex held by the caller, so that the text fits the m_nSent read beside it.
std::string CLiveView::SnapshotLocked() const {
  std::string strText = EventText("reset", "{}");
  for (const auto& entry : m_mapEntries) strText += EventText("record", entry.second.strJson);
  for (const SEntry& problem : m_problems) strText += EventText("problem", problem.strJson);
  return strText;
}

std::string CLiveView::NextEvents(std::uint64_t& nNext, bool& bFirst) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // With 2500 events sent and 1000 kept, the oldest is number 1500: a client at 1500 can go on
  // from the backlog, one at 1499 gets the snapshot.
  const std::uint64_t nOldest = m_nSent - m_backlog.size();
  if (bFirst || nNext < nOldest) {
    bFirst = false;
    nNext = m_nSent;
    return SnapshotLocked();
  }
  // The lock is released during the wait, so publishing goes on. On a timeout m_nSent still equals
  // nNext, the loop below does not run and the result is empty.
  m_changed.wait_for(lock, c_keepAlive, [&] { return m_nSent > nNext; });
  std::string strText;
  for (std::uint64_t n = std::max(nNext, m_nSent - m_backlog.size()); n < m_nSent; ++n) {
    // Turns an event's number into its index: with 1200 sent and 1000 kept, number 1150 is at 1150
    // - 200 = 950.
    const SEvent& event = m_backlog[static_cast<std::size_t>(n - (m_nSent - m_backlog.size()))];
    strText += EventText(event.strName, event.strJson);
  }
  nNext = m_nSent;
  return strText;
}
