// The HTTP side of velline watch: serves its own page, its script and an
// event stream (Server-Sent Events), nothing else, from the state that the
// reading thread publishes. Built on cpp-httplib.
//
// Memory is bounded: the state holds what the caller publishes per key
// (the caller bounds the keys), the last c_nProblems problems and the last
// c_nBacklog events; a client that falls further behind is sent the whole
// state again.
#ifndef VELLINE_TOOLS_IO_LIVE_VIEW_H_
#define VELLINE_TOOLS_IO_LIVE_VIEW_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CLiveView {
 public:
  static constexpr std::size_t c_nBacklog = 1000;
  static constexpr std::size_t c_nProblems = 100;

  // The page is made by `fnPage` from the HTML fragments of the state, in
  // key order, and the problems' fragments, newest last.
  CLiveView(std::function<std::string(const std::string& strRecords,
                                      const std::string& strProblems)> fnPage,
            std::string strScript);
  ~CLiveView();

  // Listens on `strHost`:`nPort` (0: a port the system chooses) and serves
  // on threads of its own. The port listened on; -1 when it cannot listen.
  int Start(const std::string& strHost, int nPort);
  // Waits until the server stops (it does not stop by itself).
  void Wait();

  // The state of `strKey` becomes `strHtml` (for the page) and `strJson` (the
  // data of a "record" event, sent to the clients).
  void Publish(const std::string& strKey, const std::string& strHtml, const std::string& strJson);
  // `strKey` leaves the state; the clients get a "dropped" event.
  void Drop(const std::string& strKey, const std::string& strJson);
  // A problem, kept among the last c_nProblems and sent as a "problem" event.
  void Problem(const std::string& strHtml, const std::string& strJson);

 private:
  struct SEvent {
    std::string strName;
    std::string strJson;
  };
  struct SEntry {
    std::string strHtml;
    std::string strJson;
  };

  void Send(const std::string& strName, const std::string& strJson);
  // What a client gets first, and after it fell behind: a "reset", every
  // entry, every problem.
  std::string SnapshotLocked() const;
  // The next events for a client that has had those before `nNext`; waits
  // a while for one. Empty when there was none.
  std::string NextEvents(std::uint64_t& nNext, bool& bFirst);

  class CServer;
  std::unique_ptr<CServer> m_pServer;
  std::thread m_thread;
  std::function<std::string(const std::string&, const std::string&)> m_fnPage;
  std::string m_strScript;

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<std::string, SEntry> m_mapEntries;
  std::deque<SEntry> m_problems;
  std::deque<SEvent> m_backlog;  // the events m_nSent - size() to m_nSent - 1
  std::uint64_t m_nSent = 0;
};

#endif  // VELLINE_TOOLS_IO_LIVE_VIEW_H_
