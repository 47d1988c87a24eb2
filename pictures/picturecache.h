#pragma once

#include "pictures/picture.h"

#include <QFuture>
#include <QHash>
#include <QStringList>

namespace pictures {

// Where a loader gets the pictures of a menu: plan() names the paths that will be asked for, in
// the order they will be asked for; take() gives the picture of a path.
class PictureSource {
public:
    virtual ~PictureSource() = default;
    virtual void plan(const QString& path) = 0;
    virtual files::Outcome<Picture> take(const QString& path) = 0;
};

// Decodes pictures ahead of the code that shows them, on every core, while that code goes on in
// its own order. plan() names the paths that will be asked for, in the order they will be asked
// for; take() gives the picture of a path, waiting for its decode.
//
// What take() gives is exactly what loadPicture() would give: the same decode, only started
// earlier. A path that was never planned is loaded there and then, so a plan that turns out
// wrong costs time, never a different picture. Each planned file is decoded once, however often
// it is taken and however many ways its path is spelt. The decodes that run or wait ahead of the
// last path taken are bounded by their cost (decodeCost: a progressive JPEG weighs several
// baseline ones), so that the cores have about the same work queued behind a slow picture as
// behind a fast one while the taker waits for it in order, and the memory of pictures decoded
// but not yet taken stays bounded; nothing more starts once take() stops being called. Of the
// decodes that keep a buffer of every coefficient, only one is started at a time.
//
// Lives on one thread; the decodes run on Qt's global thread pool, one a core.
class PictureCache : public PictureSource {
public:
    explicit PictureCache(const PictureSizes& sizes);
    // Drops the decodes that have not begun and waits for those under way.
    ~PictureCache() override;
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    void plan(const QString& path) override;
    files::Outcome<Picture> take(const QString& path) override;

    // The sizes that pictures are decoded for.
    const PictureSizes& sizes() const { return m_sizes; }
    // How much decoding, in decodeCost() units, may run or wait ahead of the last path taken.
    int lookahead() const { return m_lookahead; }

private:
    void startAhead();

    PictureSizes m_sizes;
    int m_lookahead;
    QStringList m_order;                   // planned paths, a file once, in plan order
    QStringList m_files;                   // files::fileIdentity() of each of m_order
    QList<int> m_costs;                    // decodeCost() of each of m_order
    QHash<QString, qsizetype> m_positions; // files::fileIdentity() -> the file's place in m_order
    QHash<QString, QFuture<files::Outcome<Picture>>> m_decodes; // by files::fileIdentity()
    qsizetype m_passed = 0;   // places before this have been taken (or skipped by the taker)
    qsizetype m_frontier = 0; // no place from this on has been started
};

} // namespace pictures
