#pragma once

#include <QString>

#include <utility>

namespace files {

// Why a step failed, in words for the person who can mend it ("No such file or directory",
// "picture too large: 70000 x 50000 pixels"). Converts to a failed Outcome of any kind.
struct Failure {
    QString reason;
};

// What a step that can fail gives: its value, or the reason why there is none. Every step that
// can fail in the menu (loading a picture, opening a file, starting a program) answers with one,
// and the caller decides how to show the reason. A failure's value is the type's empty value (a
// null picture, no file), so a caller that shows it anyway shows nothing.
template <typename T> class [[nodiscard]] Outcome {
public:
    Outcome() = default;
    Outcome(T value)
        : m_value(std::move(value)) {}
    Outcome(Failure failure)
        : m_reason(std::move(failure.reason))
        , m_failed(true) {}

    bool ok() const { return !m_failed; }
    const QString& reason() const { return m_reason; }
    const T& value() const& { return m_value; }
    T& value() & { return m_value; }
    T&& value() && { return std::move(m_value); }

private:
    T m_value{};
    QString m_reason;
    bool m_failed = false;
};

// A step that gives nothing but success or its failure.
template <> class [[nodiscard]] Outcome<void> {
public:
    Outcome() = default;
    Outcome(Failure failure)
        : m_reason(std::move(failure.reason))
        , m_failed(true) {}

    bool ok() const { return !m_failed; }
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
    bool m_failed = false;
};

} // namespace files
