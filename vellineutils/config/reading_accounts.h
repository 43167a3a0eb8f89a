// Internal: the accounts of the readings of configuration files
// (CConfigurationReading), kept apart from the objects, whose layout is
// fixed, and from thread-local storage, which nothing must have to destroy
// when a thread ends.
#ifndef VELLINEUTILS_CONFIG_READING_ACCOUNTS_H_
#define VELLINEUTILS_CONFIG_READING_ACCOUNTS_H_

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "vellineutils/config/market_data_configuration_file.h"

namespace vu_config {

// The account of each file's reading, by file, while the file exists, and
// the last one of each thread that made one.
class CReadingAccounts {
 public:
  void Begin(const CMarketDataConfigurationFile& file, const CConfigurationReading& reading) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_mapAccounts[&file] = reading;
    m_mapNotes.erase(&file);
  }
  template <typename Fn>
  void Update(const CMarketDataConfigurationFile& file, Fn&& fn) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapAccounts.find(&file);
    if (it == m_mapAccounts.end()) {
      const CConfigurationReading reading(CConfigurationReading::eRead, file.GetFileName(),
                                          std::string());
      it = m_mapAccounts.emplace(&file, reading).first;
    }
    fn(it->second);
  }
  CConfigurationReading Find(const CMarketDataConfigurationFile& file) const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_mapAccounts.find(&file);
    return it == m_mapAccounts.end() ? CConfigurationReading() : it->second;
  }
  void Erase(const CMarketDataConfigurationFile& file) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_mapAccounts.erase(&file);
    m_mapNotes.erase(&file);
  }

  void Note(const CMarketDataConfigurationFile& file, const std::string& strProblem) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_mapNotes[&file] = strProblem;
  }
  // The problem noted for the line of `file` being read, taken; false when
  // there is none.
  bool TakeNote(const CMarketDataConfigurationFile& file, std::string& strProblem) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_mapNotes.find(&file);
    if (it == m_mapNotes.end()) return false;
    strProblem = std::move(it->second);
    m_mapNotes.erase(it);
    return true;
  }

  // Makes the account of `file` the last one of this thread.
  void KeepOnThread(const CMarketDataConfigurationFile& file) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_mapAccounts.find(&file);
    if (it != m_mapAccounts.end()) m_mapThreads[std::this_thread::get_id()] = it->second;
  }
  CConfigurationReading OnThisThread() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_mapThreads.find(std::this_thread::get_id());
    return it == m_mapThreads.end() ? CConfigurationReading() : it->second;
  }

 private:
  mutable std::mutex m_mutex;
  std::map<const CMarketDataConfigurationFile*, CConfigurationReading> m_mapAccounts;
  std::map<const CMarketDataConfigurationFile*, std::string> m_mapNotes;
  std::map<std::thread::id, CConfigurationReading> m_mapThreads;
};

// The one set of accounts, defined with the library's other static data so
// that it outlives the files that the holders destroy at unload.
extern CReadingAccounts s_ReadingAccounts;

inline CReadingAccounts& Accounts() { return s_ReadingAccounts; }

}  // namespace vu_config

#endif  // VELLINEUTILS_CONFIG_READING_ACCOUNTS_H_
