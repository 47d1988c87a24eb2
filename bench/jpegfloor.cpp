// jpegfloor decode FILE...
//     Decodes the files with libjpeg-turbo alone, as fast as one process can: on two threads,
//     each file read in one read into its thread's buffer and decoded from memory, at the
//     smallest of the decoder's fast scales (1/8, 1/4, 1/2, 1) that is still at least 513 x 393,
//     into 32 bits a pixel. It keeps nothing and shows nothing. Prints the milliseconds it took
//     and how many files decoded; a file that does not decode is named on standard error.
//
// jpegfloor make DIR COUNT PROGRESSIVE_EVERY
//     Writes COUNT photo-like JPEGs of 4000 x 3000 (DIR/photo-N.jpg, 4:2:0, quality 92), each of
//     its own content: smooth colour fields of several sizes with noise, which compress like a
//     photo (about 3.5 MB each). Every PROGRESSIVE_EVERY-th one, from the sixth on, is
//     progressive. Files that exist are kept.
//
// The benchmark's floor for start-up: what decoding the menu's pictures costs without any of the
// menu around it.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

// libjpeg's header needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace {

constexpr int kThreads = 2;
constexpr int kWantedWidth = 513;
constexpr int kWantedHeight = 393;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void onError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

bool readWhole(const char* path, std::vector<unsigned char>& buffer) {
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    struct stat st {};
    if (fstat(fileno(file), &st) != 0) {
        std::fclose(file);
        return false;
    }
    buffer.resize(size_t(st.st_size));
    const size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
    std::fclose(file);
    return got == buffer.size();
}

bool decode(const std::vector<unsigned char>& data, std::vector<unsigned char>& pixels) {
    jpeg_decompress_struct info{};
    ErrorManager error{};
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = onError;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 8;
    info.scale_denom = 8;
    for (const int eighths : {1, 2, 4}) {
        if (int(info.image_width) * eighths / 8 >= kWantedWidth &&
            int(info.image_height) * eighths / 8 >= kWantedHeight) {
            info.scale_num = unsigned(eighths);
            break;
        }
    }
    info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    const size_t stride = size_t(info.output_width) * size_t(info.output_components);
    pixels.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

int decodeAll(int count, char** paths) {
    const auto start = std::chrono::steady_clock::now();
    std::atomic<int> next{0};
    std::atomic<int> decoded{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            std::vector<unsigned char> file;
            std::vector<unsigned char> pixels;
            for (int i; (i = next++) < count;) {
                if (readWhole(paths[i], file) && decode(file, pixels))
                    ++decoded;
                else
                    std::fprintf(stderr, "jpegfloor: cannot decode %s\n", paths[i]);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%.1f %d\n", took.count(), decoded.load());
    return decoded == count ? 0 : 1;
}

// A smooth random field: a grid of cells random values, bilinearly spread over the picture.
struct Field {
    int cellsAcross;
    int cellsDown;
    std::vector<float> values; // (cellsAcross + 1) x (cellsDown + 1)

    Field(int across, int down, std::mt19937& random)
        : cellsAcross(across)
        , cellsDown(down)
        , values(size_t(across + 1) * size_t(down + 1)) {
        std::uniform_real_distribution<float> value(-1.0F, 1.0F);
        for (float& v : values)
            v = value(random);
    }

    float at(float x, float y) const { // x, y in [0, 1]
        const float fx = x * float(cellsAcross);
        const float fy = y * float(cellsDown);
        const int cx = std::min(int(fx), cellsAcross - 1);
        const int cy = std::min(int(fy), cellsDown - 1);
        const float tx = fx - float(cx);
        const float ty = fy - float(cy);
        const auto v = [this](int i, int j) { return values[size_t(j) * (cellsAcross + 1) + i]; };
        const float top = v(cx, cy) + (v(cx + 1, cy) - v(cx, cy)) * tx;
        const float bottom = v(cx, cy + 1) + (v(cx + 1, cy + 1) - v(cx, cy + 1)) * tx;
        return top + (bottom - top) * ty;
    }
};

bool makePhoto(const std::string& path, unsigned seed, bool progressive) {
    constexpr int kWidth = 4000;
    constexpr int kHeight = 3000;
    std::mt19937 random(seed);
    std::vector<std::vector<Field>> fields(3);
    for (auto& channel : fields) {
        for (const int cells : {3, 12, 48, 192})
            channel.emplace_back(cells, cells * 3 / 4, random);
    }
    const float weights[] = {70.0F, 30.0F, 14.0F, 7.0F};
    std::normal_distribution<float> noise(0.0F, 9.0F);

    FILE* file = std::fopen((path + ".part").c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 92, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(kWidth) * 3);
    const float base[] = {float(seed * 37 % 160 + 48), float(seed * 71 % 160 + 48),
                          float(seed * 113 % 160 + 48)};
    for (int y = 0; y < kHeight; ++y) {
        const float fy = float(y) / float(kHeight - 1);
        for (int x = 0; x < kWidth; ++x) {
            const float fx = float(x) / float(kWidth - 1);
            for (int c = 0; c < 3; ++c) {
                float value = base[c] + noise(random);
                for (size_t f = 0; f < fields[c].size(); ++f)
                    value += weights[f] * fields[c][f].at(fx, fy);
                row[size_t(x) * 3 + size_t(c)] =
                    static_cast<unsigned char>(std::clamp(value, 0.0F, 255.0F));
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const bool written = std::fclose(file) == 0;
    return written && std::rename((path + ".part").c_str(), path.c_str()) == 0;
}

int makeAll(const std::string& dir, int count, int progressiveEvery) {
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i; (i = next++) < count;) {
                const std::string path = dir + "/photo-" + std::to_string(i) + ".jpg";
                struct stat st {};
                if (stat(path.c_str(), &st) == 0 && st.st_size > 0)
                    continue;
                const bool progressive = progressiveEvery > 0 && i % progressiveEvery == 5;
                if (!makePhoto(path, unsigned(i) + 1, progressive))
                    failed = true;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc >= 2 && std::strcmp(argv[1], "decode") == 0)
        return decodeAll(argc - 2, argv + 2);
    if (argc == 5 && std::strcmp(argv[1], "make") == 0)
        return makeAll(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    std::fprintf(stderr, "usage: jpegfloor decode FILE...\n"
                         "       jpegfloor make DIR COUNT PROGRESSIVE_EVERY\n");
    return 2;
}
