/*
 * Serves a page, a script and a stream of events over HTTP from one thread that waits in poll().
 * Update() may run on another thread: under m_mutex it changes the state and queues the event
 * texts, then wakes the server through a pipe. HandOutLocked() moves those texts to the
 * subscribers' queues, and Write() sends them as the sockets take them. A new subscriber gets the
 * whole state and joins under one lock, so it neither misses nor repeats an event. A connection
 * goes from reading to responding, then back to reading, to lingering or to the event stream.
 */
#include "io/live_view.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>

namespace {

using Clock = std::chrono::steady_clock;

// How long a connection that is closed after its response still has its
// input read (and thrown away), so that an unread request body does not
// make the system reset the connection before the client read the answer.
constexpr std::chrono::milliseconds c_linger(1000);

// Nothing of the page is loaded from elsewhere, and nothing else may run.
const char c_szSafetyHeaders[] =
    "Cache-Control: no-store\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Content-Security-Policy: default-src 'none'; script-src 'self'; "
    "style-src 'unsafe-inline'; connect-src 'self'; img-src 'none'\r\n";

// A descriptor above standard input, output and error (with standard input
// closed, a socket must not be read as the input), close-on-exec and
// non-blocking; -1 when none could be had.
int KeptDescriptor(int fd) {
  if (fd >= 0 && fd < 3) {
    const int nMoved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    fd = nMoved;
  }
  if (fd < 0) return -1;
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

// An IPv6 address other than an IPv4 one written as IPv6 (::ffff:a.b.c.d),
// which is listened on for IPv6 alone.
bool IsSixOnly(const addrinfo& address) {
  return address.ai_family == AF_INET6 &&
         !IN6_IS_ADDR_V4MAPPED(&reinterpret_cast<const sockaddr_in6*>(address.ai_addr)->sin6_addr);
}

std::string Lower(std::string str) {
  for (char& ch : str) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return str;
}

bool IsToken(const std::string& str) {
  if (str.empty()) return false;
  for (const char ch : str) {
    if (!std::isalnum(static_cast<unsigned char>(ch)) && !std::strchr("!#$%&'*+-.^_`|~", ch)) {
      return false;
    }
  }
  return true;
}

std::string Trimmed(const std::string& str) {
  const std::size_t nFirst = str.find_first_not_of(" \t");
  if (nFirst == std::string::npos) return std::string();
  return str.substr(nFirst, str.find_last_not_of(" \t") - nFirst + 1);
}

// One parsed request head. Repeated headers stay separate entries in the order they came, so that
// HostAllowed() can tell one Host from two. Values() compares exactly: its name has to be in lower
// case.
struct SRequest {
  std::string m_strMethod;
  std::string m_strTarget;
  bool m_bHttp10 = false;
  std::vector<std::pair<std::string, std::string>> m_vecHeaders;  // names in lower case

  // The values of header `szName`.
  std::vector<std::string> Values(const char* szName) const {
    std::vector<std::string> vecValues;
    for (const auto& header : m_vecHeaders) {
      if (header.first == szName) vecValues.push_back(header.second);
    }
    return vecValues;
  }
};

enum EParsed { eIncomplete, eParsed, eMalformed, eUriTooLong, eHeadTooLarge };

bool ParseRequestLine(const std::string& strLine, SRequest& request) {
  // Exactly two blanks are allowed. Without any, nFirst + 1 wraps to 0 and the second search finds
  // nothing either, so both are tested together. "GET /events HTTP/1.1" splits at 3 and 11.
  const std::size_t nFirst = strLine.find(' ');
  const std::size_t nSecond = strLine.find(' ', nFirst + 1);
  if (nFirst == std::string::npos || nSecond == std::string::npos ||
      strLine.find(' ', nSecond + 1) != std::string::npos) {
    return false;
  }
  request.m_strMethod = strLine.substr(0, nFirst);
  request.m_strTarget = strLine.substr(nFirst + 1, nSecond - nFirst - 1);
  const std::string strVersion = strLine.substr(nSecond + 1);
  request.m_bHttp10 = strVersion == "HTTP/1.0";
  return IsToken(request.m_strMethod) && !request.m_strTarget.empty() &&
         request.m_strTarget[0] == '/' && (request.m_bHttp10 || strVersion == "HTTP/1.1");
}

bool ParseHeaderLine(const std::string& strLine, SRequest& request) {
  // Split at the first colon, so that the value of "Host: localhost:8080" keeps its port.
  const std::size_t nColon = strLine.find(':');
  if (nColon == std::string::npos) return false;
  const std::string strName = strLine.substr(0, nColon);
  if (!IsToken(strName)) return false;  // also a folded line, which starts with a blank
  request.m_vecHeaders.emplace_back(Lower(strName), Trimmed(strLine.substr(nColon + 1)));
  return true;
}

// The request head at the start of `strIn` (empty lines before it skipped),
// its length (through its empty line) in `nLength`.
EParsed ParseHead(const std::string& strIn, SRequest& request, std::size_t& nLength) {
  std::size_t nStart = 0;
  while (nStart < strIn.size() && (strIn[nStart] == '\r' || strIn[nStart] == '\n')) ++nStart;
  // Each call parses from the start again, since a request may arrive in many pieces; what an
  // earlier, incomplete call stored is dropped.
  request = SRequest();
  bool bFirst = true;
  for (std::size_t nLine = nStart;;) {
    const std::size_t nEnd = strIn.find('\n', nLine);
    if (nEnd == std::string::npos) {
      if (strIn.size() <= CLiveView::c_nMaxHead) return eIncomplete;
      return bFirst ? eUriTooLong : eHeadTooLarge;
    }
    // The line's end is measured, not the size of strIn, which may also hold the requests that
    // follow.
    if (nEnd > CLiveView::c_nMaxHead) return bFirst ? eUriTooLong : eHeadTooLarge;
    std::string strLine = strIn.substr(nLine, nEnd - nLine);
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    nLine = nEnd + 1;
    if (bFirst) {
      if (!ParseRequestLine(strLine, request)) return eMalformed;
      bFirst = false;
    } else if (strLine.empty()) {
      // Counted from the start of strIn, with the skipped empty lines, so that Serve() can erase
      // this many bytes and find the next request at the front.
      nLength = nLine;
      return eParsed;
    } else if (!ParseHeaderLine(strLine, request)) {
      return eMalformed;
    }
  }
}

std::string ResponseHead(const char* szStatus, const char* szType, std::size_t nLength, bool bClose,
                         const char* szExtra = "") {
  // A length of npos leaves out Content-Length, for the event stream, which ends when the
  // connection does. szExtra is whole header lines, each with its CR LF.
  std::string strHead = std::string("HTTP/1.1 ") + szStatus + "\r\nContent-Type: " + szType +
                        "\r\n" + c_szSafetyHeaders + szExtra;
  if (nLength != std::string::npos) {
    strHead += "Content-Length: " + std::to_string(nLength) + "\r\n";
  }
  return strHead + (bClose ? "Connection: close\r\n\r\n" : "\r\n");
}

}  // namespace

// Does the socket work of CLiveView. Once Run() has started, m_connections and the other plain
// fields belong to its thread; Wake() and Stop() may be called from others, as they touch the two
// atomics and the pipe alone. What Update() shares is in m_view and needs m_view.m_mutex, which
// the methods named Locked expect their caller to hold.
class CLiveView::CServer {
 public:
  explicit CServer(CLiveView& view) : m_view(view) {}
  ~CServer() {
    for (SConnection& connection : m_connections) close(connection.m_fd);
    for (const int fd : {m_fdListen, m_afdWake[0], m_afdWake[1]}) {
      if (fd >= 0) close(fd);
    }
  }

  int Listen(const std::string& strHost, int nPort, std::string& strError);
  void Run();
  void Wake() {
    // Many updates before the server gets round to them put one byte in the pipe, as only the
    // first finds m_bWoken false.
    if (!m_bWoken.exchange(true)) {
      const char ch = 0;
      if (write(m_afdWake[1], &ch, 1) < 0) {
        // The pipe is full: the server is woken already.
      }
    }
  }
  void Stop() {
    m_bStop = true;
    Wake();
  }

 private:
  struct SChunk {
    std::shared_ptr<const std::string> m_pText;
    bool m_bCounted;  // events, which count against a subscriber's budget
  };
  enum EState {
    eReading,     // waiting for a request, or for the rest of one
    eResponding,  // writing a response
    eSubscribed,  // the event stream
    eLingering,   // answered, its writing side shut; reading until closed
    eClosed,
  };
  // One client. m_nOutOffset is progress within the front chunk alone, while m_nLagBytes counts an
  // event in full until its last byte is sent.
  struct SConnection {
    int m_fd = -1;
    std::uint64_t m_nOrder = 0;  // in order of acceptance
    EState m_eState = eReading;
    std::string m_strIn;  // what was read of the request
    std::deque<SChunk> m_out;
    std::size_t m_nOutOffset = 0;  // written of m_out.front()
    std::size_t m_nLagBytes = 0;   // the counted bytes in m_out
    bool m_bCloseAfter = false;
    Clock::time_point m_deadline;    // eReading, eLingering
    Clock::time_point m_lastWrite;   // progress of what m_out holds
    Clock::time_point m_lastQueued;  // eSubscribed: bytes last queued
  };

  void Accept(Clock::time_point now);
  void Read(SConnection& connection, Clock::time_point now);
  void Write(SConnection& connection, Clock::time_point now);
  void Serve(SConnection& connection, Clock::time_point now);
  void Respond(SConnection& connection, const SRequest& request, Clock::time_point now);
  void Queue(SConnection& connection, std::string strText, Clock::time_point now);
  void Answer(SConnection& connection, const char* szStatus, const char* szExtra,
              Clock::time_point now);
  void Subscribe(SConnection& connection, bool bHead, Clock::time_point now);
  void HandOutLocked(Clock::time_point now);
  void Fresh(SConnection& connection, Clock::time_point now);
  void Enqueue(SConnection& connection, const SChunk& chunk, Clock::time_point now);
  void Done(SConnection& connection, Clock::time_point now);
  void CloseConnection(SConnection& connection);
  void Drop(SConnection& connection, const std::string& strWhy);
  void CheckTimes(SConnection& connection, Clock::time_point now);
  int Timeout(Clock::time_point now) const;
  bool HostAllowed(const SRequest& request) const;
  std::shared_ptr<const std::string> SnapshotLocked();

  CLiveView& m_view;
  int m_fdListen = -1;
  int m_afdWake[2] = {-1, -1};
  std::atomic<bool> m_bWoken{false};
  std::atomic<bool> m_bStop{false};
  std::vector<std::string> m_vecHosts;  // the Host values served, in lower case
  std::list<SConnection> m_connections;
  std::uint64_t m_nAccepted = 0;
  std::size_t m_nSubscribers = 0;
  Clock::time_point m_listenPaused;  // no accepting before, out of descriptors
  std::shared_ptr<const std::string> m_pSnapshot;
  std::uint64_t m_nSnapshotVersion = 0;
};

// Returns the port that was bound, or -1 with the reason in strError. That text may also be left
// from an address that failed before another worked, so callers should go by the result.
int CLiveView::CServer::Listen(const std::string& strHost, int nPort, std::string& strError) {
  int afd[2];
  if (pipe(afd) != 0) {
    strError = std::strerror(errno);
    return -1;
  }
  m_afdWake[0] = KeptDescriptor(afd[0]);
  m_afdWake[1] = KeptDescriptor(afd[1]);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* pFound = nullptr;
  const int nFound = getaddrinfo(strHost.c_str(), std::to_string(nPort).c_str(), &hints, &pFound);
  if (nFound != 0) {
    strError = gai_strerror(nFound);
    return -1;
  }
  for (const addrinfo* p = pFound; p && m_fdListen < 0; p = p->ai_next) {
    const int fd = KeptDescriptor(socket(p->ai_family, p->ai_socktype, p->ai_protocol));
    const int nOn = 1;
    // Rebinding a port whose old connections linger is allowed; sharing a
    // port with another listener is not (no SO_REUSEPORT).
    if (fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof nOn) == 0 &&
        (!IsSixOnly(*p) || setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &nOn, sizeof nOn) == 0) &&
        bind(fd, p->ai_addr, p->ai_addrlen) == 0 && listen(fd, SOMAXCONN) == 0) {
      m_fdListen = fd;
    } else {
      strError = std::strerror(errno);
      if (fd >= 0) close(fd);
    }
  }
  freeaddrinfo(pFound);
  if (m_fdListen < 0) return -1;
  sockaddr_storage address{};
  socklen_t nLength = sizeof address;
  // Asks for the port in use, since with nPort 0 the system picks one.
  getsockname(m_fdListen, reinterpret_cast<sockaddr*>(&address), &nLength);
  const int nBound =
      ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                          : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  const std::string strPort = ":" + std::to_string(nBound);
  // A Host value puts an IPv6 address in brackets: "::1" on port 8080 is matched as "[::1]:8080".
  const std::string strShown =
      strHost.find(':') != std::string::npos ? "[" + strHost + "]" : strHost;
  for (const std::string& strName :
       {strShown, std::string("127.0.0.1"), std::string("localhost"), std::string("[::1]")}) {
    m_vecHosts.push_back(Lower(strName) + strPort);
    if (nBound == 80) m_vecHosts.push_back(Lower(strName));
  }
  return nBound;
}

bool CLiveView::CServer::HostAllowed(const SRequest& request) const {
  const std::vector<std::string> vecHosts = request.Values("host");
  return vecHosts.size() == 1 &&
         std::find(m_vecHosts.begin(), m_vecHosts.end(), Lower(vecHosts[0])) != m_vecHosts.end();
}

// Each turn lists the descriptors, waits, hands out events, serves the sockets, accepts, then
// checks the deadlines. A connection closed on the way stays in the list, marked eClosed, until
// the sockets have been served, so the pointers in vecPolled hold while they are used.
void CLiveView::CServer::Run() {
  std::vector<pollfd> vecPoll;
  std::vector<SConnection*> vecPolled;
  while (!m_bStop) {
    Clock::time_point now = Clock::now();
    vecPoll.clear();
    vecPolled.clear();
    vecPoll.push_back({m_afdWake[0], POLLIN, 0});
    // While accepting is paused the listening socket is watched for nothing, as a waiting client
    // would otherwise end each poll() at once.
    vecPoll.push_back({m_fdListen, static_cast<short>(now >= m_listenPaused ? POLLIN : 0), 0});
    for (SConnection& connection : m_connections) {
      // Asked for only with output queued: an idle socket is nearly always writable and would keep
      // the loop spinning.
      short nEvents = connection.m_out.empty() ? 0 : POLLOUT;
      // A request is read only once the answer to the one before is out.
      if (connection.m_eState != eResponding && connection.m_out.empty()) nEvents |= POLLIN;
      // Subscribers and lingering connections are read even with output queued, to notice that the
      // client has gone.
      if (connection.m_eState == eSubscribed || connection.m_eState == eLingering) {
        nEvents |= POLLIN;
      }
      vecPoll.push_back({connection.m_fd, nEvents, 0});
      vecPolled.push_back(&connection);
    }
    if (poll(vecPoll.data(), vecPoll.size(), Timeout(now)) < 0 && errno != EINTR) break;
    now = Clock::now();
    if (vecPoll[0].revents) {
      char ach[64];
      while (read(m_afdWake[0], ach, sizeof ach) > 0) {
      }
      // Cleared before the events are taken. An Update() that comes later writes a new byte, and
      // one that found the flag still set had queued its events already, so HandOutLocked() picks
      // them up.
      m_bWoken = false;
      std::lock_guard<std::mutex> lock(m_view.m_mutex);
      HandOutLocked(now);
    }
    for (std::size_t i = 0; i < vecPolled.size(); ++i) {
      SConnection& connection = *vecPolled[i];
      const short nEvents = vecPoll[i + 2].revents;
      // HandOutLocked() may have closed the connection; its queue is then empty and Write() does
      // nothing. Write() may close it too, hence the test of eClosed before reading.
      if (nEvents & POLLOUT) Write(connection, now);
      if ((nEvents & (POLLIN | POLLHUP | POLLERR)) && connection.m_eState != eClosed) {
        Read(connection, now);
      }
    }
    // After the loop above, since Accept() may erase a connection that vecPolled points to.
    if (vecPoll[1].revents & POLLIN) Accept(now);
    for (SConnection& connection : m_connections) CheckTimes(connection, now);
    m_connections.remove_if([](const SConnection& c) { return c.m_eState == eClosed; });
  }
}

int CLiveView::CServer::Timeout(Clock::time_point now) const {
  Clock::time_point next = now + std::chrono::seconds(1);
  if (now < m_listenPaused) next = std::min(next, m_listenPaused);
  const SSettings& settings = m_view.m_settings;
  for (const SConnection& connection : m_connections) {
    if (connection.m_eState == eReading || connection.m_eState == eLingering) {
      next = std::min(next, connection.m_deadline);
    }
    if (!connection.m_out.empty()) {
      next = std::min(next, connection.m_lastWrite + settings.m_writeDeadline);
    } else if (connection.m_eState == eSubscribed) {
      next = std::min(next, connection.m_lastQueued + settings.m_keepAlive);
    }
  }
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
  // The cast rounds down, so a millisecond is added: with 2.4 ms left it waits 3, not 2, and does
  // not wake just before the deadline. A deadline in the past gives 0.
  return static_cast<int>(std::max<decltype(wait)>(wait, 0) + (next > now ? 1 : 0));
}

void CLiveView::CServer::Accept(Clock::time_point now) {
  for (int n = 0; n < 64; ++n) {
    const int fdAccepted = accept(m_fdListen, nullptr, nullptr);
    if (fdAccepted < 0 && errno != EMFILE && errno != ENFILE) return;
    // Full, or out of descriptors: the oldest connection still waiting for
    // its request gives way.
    if (fdAccepted < 0 || m_connections.size() >= c_nMaxConnections) {
      // New connections go to the end of the list, so the first match is the oldest. eReading
      // includes connections idle between two requests; responses under way and event streams are
      // not cut off.
      auto itOldest = std::find_if(m_connections.begin(), m_connections.end(),
                                   [](const SConnection& c) { return c.m_eState == eReading; });
      if (itOldest != m_connections.end()) {
        CloseConnection(*itOldest);
        m_connections.erase(itOldest);
      } else if (fdAccepted >= 0) {
        close(fdAccepted);
        continue;
      }
      // Nothing was accepted: the closed connection has freed a descriptor for the next turn,
      // where the client is still waiting. If none could be closed, accepting pauses for 100 ms,
      // since poll() would report the same client at once.
      if (fdAccepted < 0) {
        if (itOldest == m_connections.end()) m_listenPaused = now + std::chrono::milliseconds(100);
        return;
      }
    }
    const int fd = KeptDescriptor(fdAccepted);
    if (fd < 0) continue;
    // Each event goes out as it comes, not held back for the client's ACK.
    const int nOn = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nOn, sizeof nOn);
    SConnection connection;
    connection.m_fd = fd;
    connection.m_nOrder = ++m_nAccepted;
    connection.m_deadline = now + m_view.m_settings.m_idleDeadline;
    m_connections.push_back(std::move(connection));
  }
}

void CLiveView::CServer::Read(SConnection& connection, Clock::time_point now) {
  char ach[4096];
  // A client that sends without end is read a while at a time, not for ever.
  for (int n = 0; n < 256; ++n) {
    // A request's head is read up to its longest; what follows waits.
    const bool bKeep = connection.m_eState == eReading;
    // So m_strIn holds at most one read, 4096 bytes, beyond c_nMaxHead, enough for ParseHead() to
    // tell that the head is too long.
    if (bKeep && connection.m_strIn.size() > c_nMaxHead) break;
    const ssize_t nRead = recv(connection.m_fd, ach, sizeof ach, 0);
    if (nRead == 0 || (nRead < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      CloseConnection(connection);
      return;
    }
    if (nRead < 0) break;
    if (!bKeep) continue;
    // The deadline runs from the first byte and later ones do not extend it, so a request sent
    // byte by byte still has to finish in time.
    if (connection.m_strIn.empty())
      connection.m_deadline = now + m_view.m_settings.m_requestDeadline;
    connection.m_strIn.append(ach, static_cast<std::size_t>(nRead));
  }
  if (connection.m_eState == eReading) Serve(connection, now);
}

// Answers the requests that have arrived whole, one after the other as
// each answer is written (pipelining).
void CLiveView::CServer::Serve(SConnection& connection, Clock::time_point now) {
  // Serve(), Respond(), Queue(), Write() and Done() call on in a circle while answers go out at
  // once. Each round uses up a request in m_strIn, whose size Read() limits; the circle ends when
  // no whole request is left or the socket takes no more.
  if (connection.m_eState != eReading || !connection.m_out.empty()) return;
  SRequest request;
  std::size_t nLength = 0;
  switch (ParseHead(connection.m_strIn, request, nLength)) {
    case eIncomplete:
      return;
    case eParsed:
      // Erased before the answer, because Respond() can lead back here, where the next request has
      // to be at the front.
      connection.m_strIn.erase(0, nLength);
      Respond(connection, request, now);
      return;
    case eMalformed:
      Answer(connection, "400 Bad Request", "", now);
      return;
    case eUriTooLong:
      Answer(connection, "414 URI Too Long", "", now);
      return;
    case eHeadTooLarge:
      Answer(connection, "431 Request Header Fields Too Large", "", now);
      return;
  }
}

void CLiveView::CServer::Respond(SConnection& connection, const SRequest& request,
                                 Clock::time_point now) {
  if (request.Values("host").empty()) {
    Answer(connection, "400 Bad Request", "", now);
    return;
  }
  if (!HostAllowed(request)) {
    Answer(connection, "421 Misdirected Request", "", now);
    return;
  }
  const bool bHead = request.m_strMethod == "HEAD";
  if (!bHead && request.m_strMethod != "GET") {
    Answer(connection, "405 Method Not Allowed", "Allow: GET, HEAD\r\n", now);
    return;
  }
  // A body is never read: the connection ends after the answer.
  const std::vector<std::string> vecLength = request.Values("content-length");
  const std::vector<std::string> vecConnection = request.Values("connection");
  // A body that may follow would be read as the next request. Any Content-Length other than
  // exactly "0" therefore ends the connection, as do Transfer-Encoding, HTTP/1.0 and a Connection
  // header that contains "close" in any case.
  connection.m_bCloseAfter =
      request.m_bHttp10 || !request.Values("transfer-encoding").empty() ||
      std::any_of(vecLength.begin(), vecLength.end(),
                  [](const std::string& s) { return s != "0"; }) ||
      std::any_of(vecConnection.begin(), vecConnection.end(),
                  [](const std::string& s) { return Lower(s).find("close") != std::string::npos; });
  const std::string strPath = request.m_strTarget.substr(0, request.m_strTarget.find('?'));
  std::string strBody;
  const char* szType = "text/html; charset=utf-8";
  if (strPath == "/") {
    // The page is built while no Update() is halfway through a change. m_fnPage must not call
    // Update() itself, which locks the same mutex.
    std::lock_guard<std::mutex> lock(m_view.m_mutex);
    strBody = m_view.m_fnPage();
  } else if (strPath == "/script.js") {
    strBody = m_view.m_strScript;
    szType = "text/javascript; charset=utf-8";
  } else if (strPath == "/events") {
    Subscribe(connection, bHead, now);
    return;
  } else {
    Answer(connection, "404 Not Found", "", now);
    return;
  }
  std::string strText = ResponseHead("200 OK", szType, strBody.size(), connection.m_bCloseAfter);
  if (!bHead) strText += strBody;
  connection.m_eState = eResponding;
  Queue(connection, std::move(strText), now);
}

void CLiveView::CServer::Answer(SConnection& connection, const char* szStatus, const char* szExtra,
                                Clock::time_point now) {
  const std::string strBody = std::string(szStatus) + "\n";
  connection.m_bCloseAfter = true;
  connection.m_eState = eResponding;
  Queue(
      connection,
      ResponseHead(szStatus, "text/plain; charset=utf-8", strBody.size(), true, szExtra) + strBody,
      now);
}

void CLiveView::CServer::Queue(SConnection& connection, std::string strText,
                               Clock::time_point now) {
  // Written at once, without waiting for poll(). On return the connection may be closed or already
  // on its next request, so callers do nothing more with it.
  Enqueue(connection, SChunk{std::make_shared<const std::string>(std::move(strText)), false}, now);
  Write(connection, now);
}

void CLiveView::CServer::Enqueue(SConnection& connection, const SChunk& chunk,
                                 Clock::time_point now) {
  // The write deadline starts anew with an empty queue; otherwise a subscriber that had been idle
  // for long would look stalled as soon as an event came.
  if (connection.m_out.empty()) connection.m_lastWrite = now;
  connection.m_out.push_back(chunk);
  if (chunk.m_bCounted) connection.m_nLagBytes += chunk.m_pText->size();
  connection.m_lastQueued = now;
}

void CLiveView::CServer::Subscribe(SConnection& connection, bool bHead, Clock::time_point now) {
  if (m_nSubscribers >= c_nMaxSubscribers) {
    Answer(connection, "503 Service Unavailable", "Retry-After: 10\r\n", now);
    return;
  }
  const std::string strHead = ResponseHead("200 OK", "text/event-stream", std::string::npos, true);
  // Still eResponding during HandOutLocked() below, which therefore passes it over: the snapshot
  // already contains those events.
  connection.m_eState = eResponding;
  connection.m_bCloseAfter = true;
  if (bHead) {
    Queue(connection, strHead, now);
    return;
  }
  // Enqueue() and not Queue(): a write in this state would end in Done() and close the stream.
  Enqueue(connection, SChunk{std::make_shared<const std::string>(strHead), false}, now);
  {
    std::lock_guard<std::mutex> lock(m_view.m_mutex);
    HandOutLocked(now);  // the subscribers before it get what its state holds
    // Joined before the lock is released, so the next change reaches it as an event after the
    // snapshot.
    connection.m_eState = eSubscribed;
    ++m_nSubscribers;
    Enqueue(connection, SChunk{SnapshotLocked(), false}, now);
  }
  Write(connection, now);
}

std::shared_ptr<const std::string> CLiveView::CServer::SnapshotLocked() {
  // Built again only when the version has moved, so clients that join or catch up together share
  // one text. The "reset" event comes first in the same chunk.
  if (!m_pSnapshot || m_nSnapshotVersion != m_view.m_nVersion) {
    m_pSnapshot =
        std::make_shared<const std::string>(EventText("reset", "{}") + m_view.m_fnSnapshot());
    m_nSnapshotVersion = m_view.m_nVersion;
  }
  return m_pSnapshot;
}

// Hands the events that were changed since to every subscriber; after
// events were lost, each is sent the state afresh.
void CLiveView::CServer::HandOutLocked(Clock::time_point now) {
  std::vector<std::shared_ptr<const std::string>> vecEvents;
  vecEvents.swap(m_view.m_vecPending);
  m_view.m_nPendingBytes = 0;
  const bool bOverflow = m_view.m_bOverflow;
  m_view.m_bOverflow = false;
  for (SConnection& connection : m_connections) {
    if (connection.m_eState != eSubscribed) continue;
    // vecEvents may hold events from after the overflow; they are skipped because the snapshot
    // includes them.
    if (bOverflow) {
      Fresh(connection, now);
      continue;
    }
    for (const auto& pEvent : vecEvents) Enqueue(connection, SChunk{pEvent, true}, now);
    // Snapshots are not counted, so a large state alone does not get a client dropped. Drop() only
    // marks the connection, so the loop can go on.
    if (connection.m_nLagBytes > m_view.m_settings.m_nSubscriberBytes) {
      Drop(connection, std::to_string(connection.m_nLagBytes) +
                           " bytes of events behind, more than its budget");
    }
  }
}

// Leaves out the events it has not begun taking and sends it the state.
void CLiveView::CServer::Fresh(SConnection& connection, Clock::time_point now) {
  // A chunk already partly sent has to be finished, or the client would get a broken event;
  // m_nOutOffset still belongs to it.
  const bool bBegun = connection.m_nOutOffset > 0;
  std::deque<SChunk> kept;
  if (bBegun) kept.push_back(connection.m_out.front());
  connection.m_out.swap(kept);
  connection.m_nLagBytes = 0;
  for (const SChunk& chunk : connection.m_out) {
    if (chunk.m_bCounted) connection.m_nLagBytes += chunk.m_pText->size();
  }
  Enqueue(connection, SChunk{SnapshotLocked(), false}, now);
}

void CLiveView::CServer::Write(SConnection& connection, Clock::time_point now) {
  while (!connection.m_out.empty()) {
    const SChunk& chunk = connection.m_out.front();
    const std::string& strText = *chunk.m_pText;
    // MSG_NOSIGNAL makes a lost client an error here instead of a SIGPIPE that would end the
    // process.
    const ssize_t nSent = send(connection.m_fd, strText.data() + connection.m_nOutOffset,
                               strText.size() - connection.m_nOutOffset, MSG_NOSIGNAL);
    if (nSent < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
      CloseConnection(connection);
      return;
    }
    connection.m_lastWrite = now;
    connection.m_nOutOffset += static_cast<std::size_t>(nSent);
    if (connection.m_nOutOffset < strText.size()) return;
    if (chunk.m_bCounted) connection.m_nLagBytes -= strText.size();
    connection.m_out.pop_front();
    connection.m_nOutOffset = 0;
  }
  if (connection.m_eState == eResponding) Done(connection, now);
}

// The answer is out: the next request, or the end of the connection.
void CLiveView::CServer::Done(SConnection& connection, Clock::time_point now) {
  if (connection.m_bCloseAfter) {
    shutdown(connection.m_fd, SHUT_WR);
    connection.m_eState = eLingering;
    connection.m_deadline = now + c_linger;
    connection.m_strIn.clear();
    return;
  }
  connection.m_eState = eReading;
  const SSettings& settings = m_view.m_settings;
  connection.m_deadline =
      now + (connection.m_strIn.empty() ? settings.m_idleDeadline : settings.m_requestDeadline);
  Serve(connection, now);
}

void CLiveView::CServer::CheckTimes(SConnection& connection, Clock::time_point now) {
  const SSettings& settings = m_view.m_settings;
  switch (connection.m_eState) {
    case eReading:
      if (now < connection.m_deadline) return;
      // A client that sent nothing is closed without an answer; one with half a request is told
      // 408.
      if (connection.m_strIn.empty()) {
        CloseConnection(connection);
      } else {
        Answer(connection, "408 Request Timeout", "", now);
      }
      return;
    case eLingering:
      if (now >= connection.m_deadline) CloseConnection(connection);
      return;
    case eResponding:
    case eSubscribed:
      // Any progress moves m_lastWrite, so a slow client is kept and a stuck one is not. With
      // nothing queued for m_keepAlive, a subscriber gets a line starting with ':', which event
      // stream clients ignore.
      if (!connection.m_out.empty() && now - connection.m_lastWrite >= settings.m_writeDeadline) {
        if (connection.m_eState == eSubscribed) {
          Drop(connection,
               "nothing taken for " + std::to_string(settings.m_writeDeadline.count()) + " ms");
        } else {
          CloseConnection(connection);
        }
      } else if (connection.m_eState == eSubscribed && connection.m_out.empty() &&
                 now - connection.m_lastQueued >= settings.m_keepAlive) {
        // Also tells the server when the client has gone.
        Queue(connection, ": waiting\n\n", now);
      }
      return;
    case eClosed:
      return;
  }
}

// Called with m_mutex held from HandOutLocked() and without it from CheckTimes(), so m_fnNote must
// not call Update().
void CLiveView::CServer::Drop(SConnection& connection, const std::string& strWhy) {
  const std::string strNote = "a client of the event stream dropped: " + strWhy;
  if (m_view.m_settings.m_fnNote) {
    m_view.m_settings.m_fnNote(strNote);
  } else {
    std::fprintf(stderr, "%s\n", strNote.c_str());
  }
  CloseConnection(connection);
}

void CLiveView::CServer::CloseConnection(SConnection& connection) {
  // A second call changes nothing, so m_nSubscribers goes down once for each subscriber.
  if (connection.m_eState == eClosed) return;
  if (connection.m_eState == eSubscribed) --m_nSubscribers;
  close(connection.m_fd);
  connection.m_fd = -1;
  connection.m_eState = eClosed;
  connection.m_out.clear();
  connection.m_strIn.clear();
}

std::string CLiveView::EventText(const std::string& strName, const std::string& strJson) {
  // The empty line ends the event. strJson has to be a single line, since a line feed in it would
  // end the data field.
  return "event: " + strName + "\ndata: " + strJson + "\n\n";
}

CLiveView::CLiveView(std::function<std::string()> fnPage, std::function<std::string()> fnSnapshot,
                     std::string strScript, SSettings settings)
    : m_fnPage(std::move(fnPage)),
      m_fnSnapshot(std::move(fnSnapshot)),
      m_strScript(std::move(strScript)),
      m_settings(std::move(settings)),
      m_pServer(new CServer(*this)) {}

// The thread uses the members, so it has to end before they are destroyed.
CLiveView::~CLiveView() { Stop(); }

int CLiveView::Start(const std::string& strHost, int nPort, std::string& strError) {
  const int nBound = m_pServer->Listen(strHost, nPort, strError);
  if (nBound >= 0) m_thread = std::thread([this] { m_pServer->Run(); });
  return nBound;
}

void CLiveView::Wait() {
  if (m_thread.joinable()) m_thread.join();
}

void CLiveView::Stop() {
  m_pServer->Stop();
  Wait();
}

void CLiveView::Update(const std::function<void(std::vector<SEvent>&)>& fnChange) {
  std::vector<SEvent> vecEvents;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The state changes and its events are queued under one lock. fnChange must not call Update()
    // again.
    fnChange(vecEvents);
    // Raised even without events, so that the next snapshot is built anew.
    ++m_nVersion;
    for (const SEvent& event : vecEvents) {
      auto pText = std::make_shared<const std::string>(EventText(event.m_strName, event.m_strJson));
      m_nPendingBytes += pText->size();
      m_vecPending.push_back(std::move(pText));
    }
    if (m_nPendingBytes > c_nPendingBytes) {
      // The events can be given up because the state replaces them: HandOutLocked() sends each
      // subscriber a snapshot instead, and memory stays bounded when the server falls behind.
      m_vecPending.clear();
      m_nPendingBytes = 0;
      m_bOverflow = true;
    }
  }
  // After the lock is released, so that the server does not wake only to wait for it, and after
  // the events are queued, as clearing m_bWoken in Run() relies on.
  m_pServer->Wake();
}
