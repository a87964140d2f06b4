/*
 * Carries out the reads and writes of bound rows. bind() connects the buttons and registers a
 * decoder per row; read() blanks the control and sends, and the decoder later fills it. write()
 * takes the value from the list or box first, then sends it.
 */
#include "window/units/rowbinding.h"

#include "window/units/controls.h"

namespace kvt {

RowBinder::RowBinder(cTransaction &tx, Index index, ModeOf mode, QObject *parent)
    : QObject(parent)
    , m_tx(tx)
    , m_index(std::move(index))
    , m_mode(std::move(mode))
{}

void RowBinder::bind(const RowBinding &binding, std::function<void()> decoded)
{
    m_bindings.push_back(binding);
    // The lambdas keep their own copy, as the binding passed in is often a temporary.
    const RowBinding b = binding;
    if (b.read)
        connect(b.read, &QPushButton::clicked, this, [this, b] { m_tx.Press([this, b] { read(b); }); });
    if (b.write)
        connect(b.write, &QPushButton::clicked, this, [this, b] { m_tx.Press([this, b] { write(b); }); });
    // The mode counts as it is when the reply is decoded, not as it was at the press.
    m_tx.registerDecoder(b.row->readId, [this, b, decoded](const QByteArray &reply) {
        if (b.list) {
            // A reply without a decodable position leaves the list as it is, which after read()'s
            // blanking means nothing selected.
            if (const auto p = rows::DecodePosition(*b.row, reply))
                b.list->setCurrentIndex(*p);
        } else if (b.box) {
            ui::Show(b.box, rows::DecodeText(*b.row, reply, mode()));
        }
        if (decoded)
            decoded();
    });
}

Guard RowBinder::guardFor(const rows::Row &row)
{
    if (row.scope == rows::Scope::Module)
        return {};
    // Keeps a reference to the row, so rows must outlive their requests. The index is asked for
    // when the guard runs.
    return [this, &row] {
        if (rows::Register(row, index()))
            return true;
        m_tx.RefuseSelection();
        return false;
    };
}

void RowBinder::read(const RowBinding &b)
{
    const rows::Row &row = *b.row;
    const auto blank = [&b] {
        if (b.list)
            b.list->setCurrentIndex(-1);
        else if (b.box)
            b.box->setText(QStringLiteral(" "));
    };
    SendRead(m_tx, row.readId, guardFor(row), blank,
             [this, &row](std::uint8_t station) { return rows::ReadText(row, station, index()); });
}

void RowBinder::write(const RowBinding &b)
{
    // Runs before the value is taken, so changes it makes to the control or the mode count for
    // this write.
    if (b.beforeWrite)
        b.beforeWrite();
    const rows::Row &row = *b.row;
    const auto value = b.list ? rows::ListValue(row, b.list->currentIndex())
                              : rows::NumberValue(row, b.box ? b.box->text() : QString(), mode());
    SendWrite(m_tx, value.has_value(), b.list ? Refusal::Selection : Refusal::Value, guardFor(row),
              [this, &row, &value](std::uint8_t station) { return rows::WriteText(row, station, index(), *value); });
}

} // namespace kvt
