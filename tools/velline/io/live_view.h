// The HTTP side of velline watch: serves its own page, its script and an
// event stream (Server-Sent Events), nothing else, from the state that the
// reading thread changes. One thread of its own serves every client, each
// socket non-blocking, so that no client can hold up another:
//
// - Only requests whose Host names the listen address, 127.0.0.1, localhost
//   or [::1] with the port are served (421 for any other: a page of another
//   site whose name resolves to the loopback address reads nothing).
// - Only GET and HEAD (405 for any other method, before a byte of its body
//   is read); no request body is ever read.
// - A request must arrive whole within its deadline, and a connection that
//   starts no request within its idle deadline is closed; a response that
//   makes no progress for the write deadline is given up.
// - Memory is bounded in bytes: at most c_nMaxConnections connections (when
//   full, the oldest still waiting for its request gives way), each holding
//   at most a request's head; events wait for the server thread in at most
//   c_nPendingBytes (past that, every subscriber is sent the state afresh);
//   and a subscriber is dropped, with a note, once the events it has not
//   taken pass its byte budget. Its browser reconnects and gets the state.
#ifndef VELLINE_TOOLS_IO_LIVE_VIEW_H_
#define VELLINE_TOOLS_IO_LIVE_VIEW_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How long a client may take, and how far behind it may fall.
struct SLiveViewSettings {
  std::chrono::milliseconds m_requestDeadline{5000};  // from a request's first byte
  std::chrono::milliseconds m_idleDeadline{5000};     // before a request starts
  std::chrono::milliseconds m_writeDeadline{10000};   // a response without progress
  std::chrono::milliseconds m_keepAlive{10000};       // a comment to a quiet subscriber
  std::size_t m_nSubscriberBytes = 1u << 20;          // the events one may lag behind
  // Notes of the server (a subscriber dropped); standard error when empty.
  std::function<void(const std::string&)> m_fnNote;
};

class CLiveView {
 public:
  static constexpr std::size_t c_nMaxConnections = 1024;
  static constexpr std::size_t c_nMaxSubscribers = 256;
  static constexpr std::size_t c_nPendingBytes = 4u << 20;
  // The longest request head taken (request line and header lines).
  static constexpr std::size_t c_nMaxHead = 8192;

  using SSettings = SLiveViewSettings;

  struct SEvent {
    std::string m_strName;
    std::string m_strJson;
  };

  // "event: NAME\ndata: JSON\n\n".
  static std::string EventText(const std::string& strName, const std::string& strJson);

  // `fnPage` makes the page and `fnSnapshot` the events that give a new
  // subscriber the whole state (after a "reset" that the view sends); both
  // are called under the lock that Update changes the state under.
  CLiveView(std::function<std::string()> fnPage, std::function<std::string()> fnSnapshot,
            std::string strScript, SSettings settings = SSettings());
  ~CLiveView();
  CLiveView(const CLiveView&) = delete;
  CLiveView& operator=(const CLiveView&) = delete;

  // Listens on `strHost`:`nPort` (0: a port the system chooses) and serves
  // on a thread of its own. The port listened on; -1 when it cannot listen,
  // `strError` then saying why.
  int Start(const std::string& strHost, int nPort, std::string& strError);
  // Waits until the server stops: after Stop, or never.
  void Wait();
  // Closes every connection and ends the server thread.
  void Stop();

  // Runs `fnChange` under the state's lock; the events it adds are sent to
  // every subscriber, in order.
  void Update(const std::function<void(std::vector<SEvent>&)>& fnChange);

 private:
  class CServer;

  std::function<std::string()> m_fnPage;
  std::function<std::string()> m_fnSnapshot;
  std::string m_strScript;
  SSettings m_settings;

  std::mutex m_mutex;  // the caller's state and what follows
  std::vector<std::shared_ptr<const std::string>> m_vecPending;  // events not yet handed out
  std::size_t m_nPendingBytes = 0;
  bool m_bOverflow = false;      // events were lost: every subscriber starts afresh
  std::uint64_t m_nVersion = 0;  // changes made

  std::unique_ptr<CServer> m_pServer;
  std::thread m_thread;
};

#endif  // VELLINE_TOOLS_IO_LIVE_VIEW_H_
