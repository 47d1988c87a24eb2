#include "services/picturecache.h"

#include "services/regularfile.h"

#include <QtConcurrent>

#include <algorithm>

namespace services {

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
    // Two a core: the next one is ready to start whenever a decode ends, even when the taker
    // is busy with other work for a while.
    , m_lookahead(2 * std::max(1, decoders()->maxThreadCount())) {}

PictureCache::~PictureCache() {
    // A cancelled decode that has not begun does not run.
    for (QFuture<Outcome<Picture>>& decode : m_decodes)
        decode.cancel();
    for (QFuture<Outcome<Picture>>& decode : m_decodes)
        decode.waitForFinished();
}

void PictureCache::plan(const QString& path) {
    if (path.isEmpty())
        return;
    const QString file = fileIdentity(path);
    if (m_positions.contains(file))
        return;
    m_positions.insert(file, m_order.size());
    m_order << path;
    m_files << file;
    startAhead();
}

Outcome<Picture> PictureCache::take(const QString& path) {
    const QString file = path.isEmpty() ? QString() : fileIdentity(path);
    const auto position = m_positions.constFind(file);
    if (position == m_positions.cend())
        return loadPicture(path, m_sizes);
    // Taking a path passes by every path planned before it that was not taken yet.
    m_passed = std::max(m_passed, *position + 1);
    m_next = std::max(m_next, *position);
    startAhead();
    const auto decode = m_decodes.constFind(file);
    if (decode != m_decodes.cend()) {
        // Waiting for a decode that has not begun runs it on this thread.
        return decode->result();
    }
    // A path passed by earlier and taken only now: nothing of it was started.
    const Outcome<Picture> load = loadPicture(path, m_sizes);
    m_decodes.insert(file, QtFuture::makeReadyFuture(load));
    return load;
}

void PictureCache::startAhead() {
    for (; m_next < m_order.size() && m_next < m_passed + m_lookahead; ++m_next) {
        const QString& path = m_order.at(m_next);
        m_decodes.insert(m_files.at(m_next), QtConcurrent::run(decoders(), [path, sizes = m_sizes] {
                             return loadPicture(path, sizes);
                         }));
    }
}

} // namespace services
