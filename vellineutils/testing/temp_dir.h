// Test helper: a fresh directory under the system's temporary directory,
// removed with everything in it when the object goes.
#ifndef VELLINEUTILS_TESTING_TEMP_DIR_H_
#define VELLINEUTILS_TESTING_TEMP_DIR_H_

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace velline_testing {

class TempDir {
 public:
  TempDir() {
    static std::atomic<unsigned> s_nCounter{0};
    const auto nStamp = std::chrono::steady_clock::now().time_since_epoch().count();
    m_path = std::filesystem::temp_directory_path() /
             ("velline_test_" + std::to_string(nStamp) + "_" +
              std::to_string(std::random_device()()) + "_" + std::to_string(s_nCounter++));
    std::filesystem::create_directories(m_path);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory's path, without a trailing separator.
  std::string Path() const { return m_path.string(); }

  // Writes `strContents` byte for byte to the file `strName` in the directory.
  void Write(const std::string& strName, const std::string& strContents) const {
    std::ofstream file(m_path / strName, std::ios::binary | std::ios::trunc);
    file << strContents;
  }

  void Remove(const std::string& strName) const { std::filesystem::remove(m_path / strName); }

 private:
  std::filesystem::path m_path;
};

}  // namespace velline_testing

#endif  // VELLINEUTILS_TESTING_TEMP_DIR_H_
