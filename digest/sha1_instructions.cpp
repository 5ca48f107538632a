// The rest of the program is built for any x86 processor; only the functions
// here are compiled for the SHA extensions (target attribute), and they run
// only after the processor has said it has them.
#include "digest/sha1_instructions.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
// The test builds' sanitizers stay out of these few functions: they touch only
// the caller's whole blocks, and checking their four loads per block would
// cost a fifth of the digest's time.
#define GS_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3"), no_sanitize("address", "undefined")))
#endif

#include <cstdlib>

namespace gs {

#if defined(__x86_64__) || defined(__i386__)

namespace {

bool AskProcessorForShaInstructions() {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool has_sse41_ssse3 = (ecx & bit_SSE4_1) && (ecx & bit_SSSE3);
  if (!has_sse41_ssse3 || __get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  return (ebx & bit_SHA) != 0;
}

}  // namespace

// Asked once: under a hypervisor each CPUID traps to it (microseconds), and a
// digest is made for every file.
bool ProcessorHasShaInstructions() {
  static const bool has = AskProcessorForShaInstructions();
  return has;
}

namespace {

// The message schedule lives in four registers of four words each: group g
// (words 4g to 4g+3, for rounds 4g to 4g+3) sits in schedule[g % 4], the word
// of the earliest round in the highest lane, as the round instruction wants it.
//
// One group of four rounds. `abcd` holds A in its highest lane; `e_source` the
// value whose E the group starts from: for group 0 the E word itself (highest
// lane, other lanes zero), later the A, B, C, D that the previous group began
// with, from which the instruction derives E.
template <int Group>
GS_SHA_TARGET __attribute__((always_inline)) inline void FourRounds(__m128i& abcd, __m128i& e_source,
                                                                   __m128i (&schedule)[4]) {
  if constexpr (Group >= 4) {
    // W(t) = (W(t-3) ^ W(t-8) ^ W(t-14) ^ W(t-16)) <<< 1 for four words at once.
    __m128i& words = schedule[Group % 4];
    words = _mm_sha1msg1_epu32(words, schedule[(Group + 1) % 4]);
    words = _mm_xor_si128(words, schedule[(Group + 2) % 4]);
    words = _mm_sha1msg2_epu32(words, schedule[(Group + 3) % 4]);
  }
  __m128i e_plus_words;
  if constexpr (Group == 0) {
    e_plus_words = _mm_add_epi32(e_source, schedule[0]);
  } else {
    e_plus_words = _mm_sha1nexte_epu32(e_source, schedule[Group % 4]);
  }
  e_source = abcd;
  // The round function and constant change every 20 rounds, i.e. 5 groups.
  abcd = _mm_sha1rnds4_epu32(abcd, e_plus_words, Group / 5);
}

template <int... Groups>
GS_SHA_TARGET __attribute__((always_inline)) inline void EightyRounds(__m128i& abcd, __m128i& e_source,
                                                                     __m128i (&schedule)[4]) {
  (FourRounds<Groups>(abcd, e_source, schedule), ...);
}

}  // namespace

// 32-bit Windows only keeps the stack 4-byte aligned; the SSE values need 16.
#if defined(__i386__)
__attribute__((force_align_arg_pointer))
#endif
GS_SHA_TARGET void Sha1CompressWithInstructions(uint32_t hash[5], const uint8_t* blocks,
                                                 size_t block_count) {
  // Reverses all 16 bytes: big-endian words, the first word in the highest lane.
  const __m128i kReverseBytes = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hash)), 0x1B);
  __m128i e = _mm_set_epi32(static_cast<int>(hash[4]), 0, 0, 0);

  for (; block_count > 0; --block_count, blocks += 64) {
    const __m128i abcd_before = abcd;
    const __m128i e_before = e;
    __m128i schedule[4];
    for (int i = 0; i < 4; ++i) {
      const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i));
      schedule[i] = _mm_shuffle_epi8(words, kReverseBytes);
    }
    __m128i e_source = e;
    EightyRounds<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19>(abcd, e_source,
                                                                                      schedule);
    // E after the last group, plus the block's starting E; A to D likewise.
    e = _mm_sha1nexte_epu32(e_source, e_before);
    abcd = _mm_add_epi32(abcd, abcd_before);
  }

  _mm_storeu_si128(reinterpret_cast<__m128i*>(hash), _mm_shuffle_epi32(abcd, 0x1B));
  hash[4] = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
}

#else  // a processor without the x86 SHA extensions

bool ProcessorHasShaInstructions() { return false; }

void Sha1CompressWithInstructions(uint32_t[5], const uint8_t*, size_t) { std::abort(); }

#endif

}  // namespace gs
