#include "pictures/picturecache.h"

#include "files/regularfile.h"
#include "pictures/picturefile.h"

#include <QtConcurrent>

#include <algorithm>

namespace pictures {

namespace {

// Qt's own pool, one thread a core: more decodes than cores add memory, not speed. Qt scales
// and converts images on that pool too, but not from inside one of its tasks, so a decode's
// own scaling keeps to its thread instead of competing with the other decodes.
QThreadPool* decoders() {
    return QThreadPool::globalInstance();
}

} // namespace

PictureCache::PictureCache(const PictureSizes& sizes)
    : m_sizes(sizes)
    // Four baseline decodes a core: while the taker waits for a progressive picture, the other
    // cores have its weight of work queued, and whenever a decode ends the next is ready.
    , m_lookahead(4 * std::max(1, decoders()->maxThreadCount())) {}

PictureCache::~PictureCache() {
    // A cancelled decode that has not begun does not run.
    for (QFuture<files::Outcome<Picture>>& decode : m_decodes)
        decode.cancel();
    for (QFuture<files::Outcome<Picture>>& decode : m_decodes)
        decode.waitForFinished();
}

void PictureCache::plan(const QString& path) {
    if (path.isEmpty())
        return;
    const QString file = files::fileIdentity(path);
    if (m_positions.contains(file))
        return;
    m_positions.insert(file, m_order.size());
    m_order << path;
    m_files << file;
    m_costs << decodeCost(path);
    startAhead();
}

files::Outcome<Picture> PictureCache::take(const QString& path) {
    const QString file = path.isEmpty() ? QString() : files::fileIdentity(path);
    const auto position = m_positions.constFind(file);
    if (position == m_positions.cend())
        return loadPicture(path, m_sizes);
    // Taking a path passes by every path planned before it that was not taken yet.
    m_passed = std::max(m_passed, *position + 1);
    startAhead();
    const auto decode = m_decodes.constFind(file);
    if (decode != m_decodes.cend()) {
        // Waiting for a decode that has not begun runs it on this thread.
        return decode->result();
    }
    // A path passed by earlier and taken only now: nothing of it was started.
    const files::Outcome<Picture> load = loadPicture(path, m_sizes);
    m_decodes.insert(file, QtFuture::makeReadyFuture(load));
    return load;
}

void PictureCache::startAhead() {
    constexpr int kBaselineCost = 1;
    const auto started = [this](qsizetype place) { return m_decodes.contains(m_files.at(place)); };
    const auto running = [this](qsizetype place) {
        const auto decode = m_decodes.constFind(m_files.at(place));
        return decode != m_decodes.cend() && !decode->isFinished();
    };
    // What runs or waits ahead of the taker, and whether a decode that keeps all of its
    // coefficients is among what runs: a second one would hold a second such buffer.
    int ahead = 0;
    bool heavyRunning = false;
    for (qsizetype place = m_passed; place < m_frontier; ++place) {
        if (started(place))
            ahead += m_costs.at(place);
        if (m_costs.at(place) > kBaselineCost && running(place))
            heavyRunning = true;
    }
    // Started in order, but a heavy one waits while another runs, and lighter ones behind it go
    // first; the taker starts it itself if it gets there first.
    for (qsizetype place = m_passed; place < m_order.size() && ahead < m_lookahead; ++place) {
        if (started(place))
            continue;
        const bool heavy = m_costs.at(place) > kBaselineCost;
        if (heavy && heavyRunning)
            continue;
        heavyRunning = heavyRunning || heavy;
        ahead += m_costs.at(place);
        m_frontier = std::max(m_frontier, place + 1);
        const QString& path = m_order.at(place);
        m_decodes.insert(m_files.at(place), QtConcurrent::run(decoders(), [path, sizes = m_sizes] {
                             return loadPicture(path, sizes);
                         }));
    }
}

} // namespace pictures
