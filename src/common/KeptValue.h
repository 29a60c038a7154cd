#pragma once

#include <QString>

#include <utility>

namespace tavrin {

// A stored value and the text a field shows for it. The field's text is only a view: the
// stored value goes back unchanged unless the text now differs from what was shown, so an
// amount rounded to the money unit, a rate or one item of a fixed list is never parsed back
// over what the record holds. Passing through a field (Enter, Tab) changes nothing.
template <typename T>
class KeptValue
{
public:
    KeptValue() = default;
    KeptValue(T stored, QString shown) : stored_(std::move(stored)), shown_(std::move(shown)) {}

    // A new record (or a new way of showing the same value, such as another money unit).
    void reset(T stored, QString shown)
    {
        stored_ = std::move(stored);
        shown_ = std::move(shown);
    }

    const T& stored() const { return stored_; }
    const QString& shown() const { return shown_; }
    bool isEdited(const QString& current) const { return current != shown_; }

    // The value to store for the field's current text: the stored one while the text is what
    // was shown, else what `parse` makes of the text.
    template <typename Parse>
    T valueFor(const QString& current, Parse&& parse) const
    {
        if (!isEdited(current))
            return stored_;
        return std::forward<Parse>(parse)(current);
    }

private:
    T stored_{};
    QString shown_;
};

} // namespace tavrin
