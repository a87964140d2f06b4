// Window controls bound to the rows of a register group's table: a read button, a write
// button and the list or box that shows and takes the value. Reads, writes and decoders of
// every bound row go the same way, through the request steps.
#pragma once

#include "protocol/registerrows.h"
#include "window/common/requeststeps.h"

#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <functional>
#include <optional>
#include <vector>

namespace kvt {

// Filled by name where a unit binds a row:
//   RowBinding(comm::BaudCode).readBy(Command7).writeBy(Command6).shownIn(bt)
struct RowBinding
{
    RowBinding() = default;
    explicit RowBinding(const rows::Row &r)
        : row(&r)
    {}
    RowBinding &readBy(QPushButton *button)
    {
        read = button;
        return *this;
    }
    RowBinding &writeBy(QPushButton *button)
    {
        write = button;
        return *this;
    }
    RowBinding &shownIn(QComboBox *l)
    {
        list = l;
        return *this;
    }
    RowBinding &shownIn(QLineEdit *b)
    {
        box = b;
        return *this;
    }
    RowBinding &beforeWriting(std::function<void()> step)
    {
        beforeWrite = std::move(step);
        return *this;
    }

    const rows::Row *row = nullptr;
    QPushButton *read = nullptr;       // none for a row the window only writes
    QPushButton *write = nullptr;      // none for a read-only row
    QComboBox *list = nullptr;         // list rows
    QLineEdit *box = nullptr;          // number and text rows
    std::function<void()> beforeWrite; // runs first when the write button is pressed
};

class RowBinder : public QObject
{
public:
    // The channel or output chosen now (no value: none chosen); empty for module rows.
    using Index = std::function<int()>;
    using ModeOf = std::function<rows::Mode()>;

    RowBinder(cTransaction &tx, Index index, ModeOf mode, QObject *parent);

    // Connects the buttons and registers the row's decoder; decoded runs after a read's reply
    // was shown.
    void bind(const RowBinding &binding, std::function<void()> decoded = {});
    const std::vector<RowBinding> &bindings() const { return m_bindings; }

    void read(const RowBinding &b);
    void write(const RowBinding &b);

private:
    int index() const { return m_index ? m_index() : 0; }
    rows::Mode mode() const { return m_mode ? m_mode() : rows::Mode::Counts; }
    // Gives true for a chosen channel or output, or shows the selection message.
    Guard guardFor(const rows::Row &row);

    cTransaction &m_tx;
    Index m_index;
    ModeOf m_mode;
    std::vector<RowBinding> m_bindings;
};

} // namespace kvt
