#pragma once

// A device that hands out one byte a read, so that every line end, byte-order mark and field of
// what it holds crosses a read boundary.

#include <QByteArray>
#include <QIODevice>

class TrickleDevice : public QIODevice {
public:
    explicit TrickleDevice(QByteArray bytes)
        : m_bytes(std::move(bytes)) {
        open(ReadOnly | Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (maxSize == 0 || m_pos == m_bytes.size())
            return 0;
        *data = m_bytes.at(m_pos++);
        return 1;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
};
