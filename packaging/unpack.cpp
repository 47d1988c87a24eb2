// tavelin-unpack: standard input, compressed with zstd, to standard output, as "zstd -dc" does.
// A stick carries it beside its own loader and C library, so that the machine that opens the
// stick needs no zstd of its own; zstd packs the bundle a sixth smaller than gzip and unpacks it
// twice as fast, so the stick reads less from a slow medium. It runs on the stick's loader and C
// library, and needs nothing else: zstd's decoder is linked in.
// Exit status 0 when the whole input was one or more complete frames, 1 otherwise: a pack cut
// short must not pass for a whole one.
#include <zstd.h>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace {

bool writeAll(const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

// Decompresses standard input to standard output with buffers of the sizes that zstd advises.
bool unpack(ZSTD_DCtx* context, char* in, size_t inSize, char* out, size_t outSize) {
    // What ZSTD_decompressStream returns is 0 only where a frame has just ended: not before the
    // first, so an empty input fails too.
    size_t left = 1;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, in, inSize);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return left == 0;
        ZSTD_inBuffer input{in, size_t(got), 0};
        // The decoder takes a frame's last byte only once all of the frame is written out.
        while (input.pos < input.size) {
            ZSTD_outBuffer output{out, outSize, 0};
            left = ZSTD_decompressStream(context, &output, &input);
            if (ZSTD_isError(left) || !writeAll(out, output.pos))
                return false;
        }
    }
}

} // namespace

int main() {
    ZSTD_DCtx* const context = ZSTD_createDCtx();
    const size_t inSize = ZSTD_DStreamInSize();
    const size_t outSize = ZSTD_DStreamOutSize();
    char* const in = static_cast<char*>(std::malloc(inSize));
    char* const out = static_cast<char*>(std::malloc(outSize));
    const bool unpacked = context != nullptr && in != nullptr && out != nullptr &&
                          unpack(context, in, inSize, out, outSize);
    std::free(out);
    std::free(in);
    ZSTD_freeDCtx(context);
    return unpacked ? 0 : 1;
}
