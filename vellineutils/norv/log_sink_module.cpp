// A module that the sink unload test loads and unloads while the library
// stays: its sink's code lives here, so the library must hold nothing of it
// once the sink has been reset.
#include <string>

#include <vellineutils/norv/log_sink.h>

#if defined(_WIN32)
#define VELLINE_MODULE_API extern "C" __declspec(dllexport)
#else
#define VELLINE_MODULE_API extern "C" __attribute__((visibility("default")))
#endif

// Routes the library's log here; each line adds one to `*pnLines`. The sink
// holds a heap string, so that destroying its copy runs this module's code.
VELLINE_MODULE_API void AttachModuleSink(int* pnLines) {
  const std::string strHeld(64, 'x');
  norv::SetLogSink([pnLines, strHeld](norv::ELogLevel, const std::string&) {
    *pnLines += strHeld.empty() ? 0 : 1;
  });
}

// What a client does before unloading the module that holds its sink.
VELLINE_MODULE_API void ResetModuleSink() { norv::SetLogSink(norv::LogSink()); }
