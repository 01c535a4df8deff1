/*
 * Opens FFmpeg's three shared libraries by the sonames of the headers built against and fills each
 * AvLibrary slot from the library that defines it. LoadAvLibrary is the entry point, and the
 * actual work happens in Load.
 */
#include "sys/codec/AvLibrary.h"

#include "sys/foundation/SharedLibrary.h"

namespace lw {

namespace {

// Appends the header's major version to the library name, so libavformat with major 59 becomes
// "libavformat.so.59".
#define LW_SONAME(library, major) library ".so." AV_STRINGIFY(major)
constexpr const char* kAvutil = LW_SONAME("libavutil", LIBAVUTIL_VERSION_MAJOR);
constexpr const char* kAvcodec = LW_SONAME("libavcodec", LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kAvformat = LW_SONAME("libavformat", LIBAVFORMAT_VERSION_MAJOR);
#undef LW_SONAME

bool Load(AvLibrary& av, std::string& error)
{
    // Each library needs the ones before it, which the loader finds by
    // the same names.
    void* avutil = OpenSharedLibrary(kAvutil, error);
    // Each open runs only if the one before it succeeded, so error keeps the reason from the first
    // library that failed.
    void* avcodec = avutil ? OpenSharedLibrary(kAvcodec, error) : nullptr;
    void* avformat = avcodec ? OpenSharedLibrary(kAvformat, error) : nullptr;
    if (!avformat)
        return false;
    const auto from = [&error](void* library, const char* soname) {
        return [&error, library, soname](auto& slot, const char* name) {
            return ResolveFunction(library, soname, name, slot, error);
        };
    };
    const auto fromAvutil = from(avutil, kAvutil);
    const auto fromAvcodec = from(avcodec, kAvcodec);
    const auto fromAvformat = from(avformat, kAvformat);
#define LW_FROM_AVUTIL(name) fromAvutil(av.name, #name) &&
#define LW_FROM_AVCODEC(name) fromAvcodec(av.name, #name) &&
#define LW_FROM_AVFORMAT(name) fromAvformat(av.name, #name) &&
    // This expands to one resolve call per listed function, joined by &&, with a trailing true;
    // loading stops at the first name that does not resolve.
    return LW_AVUTIL_FUNCTIONS(LW_FROM_AVUTIL) LW_AVCODEC_FUNCTIONS(LW_FROM_AVCODEC)
        LW_AVFORMAT_FUNCTIONS(LW_FROM_AVFORMAT) true;
#undef LW_FROM_AVUTIL
#undef LW_FROM_AVCODEC
#undef LW_FROM_AVFORMAT
}

} // namespace

const AvLibrary* LoadAvLibrary(std::string& error)
{
    static CLoadedOnce<AvLibrary> state;
    return LoadOnce(state, Load, error);
}

} // namespace lw
