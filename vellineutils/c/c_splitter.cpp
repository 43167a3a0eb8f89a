// The C interface: following a stream's message ends.
#include <new>

#include "vellineutils/c/c_interface.h"
#include "vellineutils/feed/insert_reader.h"

struct vu_splitter {
  insert_format::CMessageSplitter splitter;
  // Kept between feeds, so that a feed which completes no message still reports the last end
  // found.
  std::size_t nCompleteEnd = 0;
};

extern "C" {

vu_status vu_splitter_create(vu_splitter** ppSplitter, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(ppSplitter != nullptr, pError, "splitter pointer is null")) {
      return VU_ERROR_ARGUMENT;
    }
    *ppSplitter = new vu_splitter();
    return vu::Succeed(pError);
  });
}

void vu_splitter_destroy(vu_splitter* pSplitter) { delete pSplitter; }

vu_status vu_splitter_feed(vu_splitter* pSplitter, const unsigned char* pData, size_t nLength,
                           size_t* pCompleteEnd, int* pOpenGS, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(pSplitter && pCompleteEnd && pOpenGS, pError,
                     "splitter or result pointer is null") ||
        !vu::RequireBytes(pData, nLength, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    // Only the ends matter: the bytes are not needed once looked at.
    insert_format::SMessageSpan span;
    // Passing false says more input may follow, so an unfinished message waits for the next feed.
    // One feed may complete several messages; the last end wins.
    while (pSplitter->splitter.Next(pData, nLength, false, span) ==
           insert_format::CMessageSplitter::eMessage) {
      pSplitter->nCompleteEnd = span.nEnd;
    }
    // Tells the splitter these bytes are done with, so the next feed may come in another buffer.
    pSplitter->splitter.Drop(nLength);
    *pCompleteEnd = pSplitter->nCompleteEnd;
    *pOpenGS = pSplitter->splitter.OpenGS() != insert_format::c_nNoOffset ? 1 : 0;
    return vu::Succeed(pError);
  });
}

// Assigning a fresh object clears the remembered end together with the splitting state, while the
// caller's handle stays valid. Null is ignored.
void vu_splitter_reset(vu_splitter* pSplitter) {
  if (pSplitter) *pSplitter = vu_splitter();
}

}  // extern "C"
