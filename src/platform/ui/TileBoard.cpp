/*
 * Lays out clickable coloured tiles in captioned groups on a scrolling board. A Tile paints
 * itself: a background colour, its icon turned white when it is a single grey ink, and text whose
 * font and wrapping fit the tile size. A TileGroup packs its tiles into a grid of half cells, one
 * block of columns at a time, and fixes its own size from what it used. The TileBoard lines the
 * groups up side by side and re-arranges every group when its row count, column block or tile size
 * changes, handing each group the regular size and gap.
 */
#include "TileBoard.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QVector>
#include <algorithm>
#include <cstdlib>

namespace mv {

// --- Tile ------------------------------------------------------------------------------------

namespace {
// The picture's size at 96 dpi; a higher source resolution draws it smaller.
constexpr int kIconPixels = 64;
// A small tile's text flags when it fits word-wrapped: centred and at the bottom.
constexpr int kFluxo = Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap;

// One ink: grey and of one tone. A grey picture drawn in several tones (a machine, a box) is a
// picture, not a symbol: as a silhouette it would be a plain white shape.
bool monocromatica(const QImage& imagem)
{
    // Only pixels with alpha 128 or more count. Their average saturation and the spread of their
    // brightness decide the result.
    qint64 saturacao = 0;
    qint64 opacos = 0;
    qint64 tons = 0;
    QVector<int> valores;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x) {
            const QColor c = imagem.pixelColor(x, y);
            if (c.alpha() < 128)
                continue;
            ++opacos;
            saturacao += c.hsvSaturation();
            tons += c.value();
            valores.append(c.value());
        }
    // A fully transparent picture counts as one ink.
    if (opacos == 0)
        return true;
    // Saturation runs 0–255; an average of 40 or more means a coloured picture.
    if (saturacao / opacos >= 40)
        return false;
    const qint64 medio = tons / opacos;
    qint64 fora = 0;
    for (int v : valores)
        if (std::abs(v - medio) > 48)
            ++fora;
    // One ink when fewer than a tenth of the opaque pixels are more than 48 from the average
    // brightness. With 100 opaque pixels, 9 outliers give 90 < 100 and pass, while 10 give 100 <
    // 100 and fail.
    return fora * 10 < opacos;
}
} // namespace

Tile::Tile(const QString& objectName, const QString& text, const QIcon& icon, QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(objectName);
    setText(text);
    setIcon(icon);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void Tile::setTileSize(Size size)
{
    if (size == m_size)
        return;
    m_size = size;
    updateGeometry();
    update();
}

void Tile::setIconSourceDpi(int dpi)
{
    m_dpi = std::max(1, dpi);
    update();
}

void Tile::setColor(const QColor& color)
{
    m_color = color;
    update();
}

// Sizes are counted in half cells of the group's grid. A regular tile is 2×2, a small one a
// quarter of it, and a large one two regular tiles wide.
QSize Tile::cells() const
{
    switch (m_size) {
    case Size::Small: return {1, 1};
    case Size::Regular: return {2, 2};
    case Size::Large: return {4, 2};
    case Size::ExtraLarge: return {4, 4};
    }
    return {2, 2};
}

QSize Tile::pixelSize(Size size, int regular, int gap)
{
    // With regular 120 and gap 8, half is 56. A small tile is then 56×56, a large one 4×56 + 3×8 =
    // 248 by 120, and an extra-large one 248×248. Two regular tiles and their gap thus match one
    // large tile.
    const int half = (regular - gap) / 2;
    const auto span = [&](int n) { return n * half + (n - 1) * gap; };
    switch (size) {
    case Size::Small: return {span(1), span(1)};
    case Size::Regular: return {regular, regular};
    case Size::Large: return {span(4), regular};
    case Size::ExtraLarge: return {span(4), span(4)};
    }
    return {regular, regular};
}

QSize Tile::sizeHint() const
{
    return pixelSize(m_size, m_regular, m_gap);
}

void Tile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An invalid colour, the default, takes the palette's highlight. A pressed tile is darkened
    // and a hovered one lightened.
    QColor fundo = m_color.isValid() ? m_color : palette().color(QPalette::Highlight);
    if (isDown())
        fundo = fundo.darker(120);
    else if (underMouse())
        fundo = fundo.lighter(112);
    p.fillRect(rect(), fundo);
    if (hasFocus()) {
        p.setPen(QPen(Qt::white, 2));
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }

    // 64 px at 96 dpi, scaled inversely with the source dpi and never below 8. For example, 192
    // dpi gives 32 px and 48 dpi gives 128.
    const int lado = std::max(8, kIconPixels * 96 / m_dpi);
    // a monochrome symbol becomes a white silhouette, readable on every tile colour; a coloured
    // picture keeps its colours
    QPixmap figura = icon().pixmap(QSize(lado, lado));
    if (!figura.isNull() && monocromatica(figura.toImage())) {
        QPainter branco(&figura);
        // SourceIn keeps the pixmap's alpha and replaces its colour, so the shape survives as pure
        // white.
        branco.setCompositionMode(QPainter::CompositionMode_SourceIn);
        branco.fillRect(figura.rect(), Qt::white);
    }
    const bool pequeno = m_size == Size::Small;
    const int margem = pequeno ? 4 : 10;
    const QRect areaTexto = textArea();
    const QFont fonte = textFont();
    const int fluxo = textFlags();
    // The text height is reserved at the bottom and the icon is centred in the space above it. A
    // small tile measures its wrapped text; larger tiles reserve one line.
    const int alturaTexto = pequeno ? QFontMetrics(fonte).boundingRect(areaTexto, fluxo, text()).height() + margem
                                    : QFontMetrics(fonte).height() + margem;
    // Height 120, text height 30 and a 64 px icon give y = (120 - 30) / 2 - 32 = 13.
    p.drawPixmap(QPoint(width() / 2 - figura.width() / 2, (height() - alturaTexto) / 2 - figura.height() / 2), figura);
    p.setPen(Qt::white);
    p.setFont(fonte);
    p.drawText(areaTexto, pequeno ? fluxo : Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, text());
}

QRect Tile::textArea() const
{
    const int margem = m_size == Size::Small ? 4 : 10;
    return rect().adjusted(margem, margem, -margem, -margem);
}

namespace {
// The largest font from 11 pixels down to 8 in which `texto` fits the lower half of `area` laid
// out with `fluxo`; 0 when none does.
int tamanhoQueCabe(QFont fonte, const QRect& area, int fluxo, const QString& texto)
{
    // Tries 11, 10, 9 and 8 pixels and stops at the first that fits, so the largest fitting size
    // wins.
    for (int px = 11; px >= 8; --px) {
        fonte.setPixelSize(px);
        // a piece that cannot be broken makes the text wider than the area
        const QRect ocupado = QFontMetrics(fonte).boundingRect(area, fluxo, texto);
        if (ocupado.width() <= area.width() && ocupado.height() <= area.height() / 2)
            return px;
    }
    return 0;
}
} // namespace

QFont Tile::textFont() const
{
    QFont fonte = font();
    if (m_size != Size::Small) {
        fonte.setPixelSize(m_size == Size::ExtraLarge ? 18 : 14);
        return fonte;
    }
    // a small tile keeps the lower half for its text, and nothing of it may be cut
    const int px = tamanhoQueCabe(fonte, textArea(), textFlags(), text());
    fonte.setPixelSize(px > 0 ? px : 8);
    return fonte;
}

int Tile::textFlags() const
{
    if (m_size != Size::Small)
        return Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap;
    // If no size fits word-wrapped, wrapping anywhere lets long words break.
    return tamanhoQueCabe(font(), textArea(), kFluxo, text()) > 0 ? kFluxo
                                                                   : Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWrapAnywhere;
}

// --- TileGroup ----------------------------------------------------------------------------------

TileGroup::TileGroup(const QString& objectName, const QString& caption, QWidget* parent)
    : QWidget(parent), m_caption(caption)
{
    setObjectName(objectName);
}

void TileGroup::addTile(Tile* tile)
{
    // Only reparents the tile; it is placed and sized at the next arrange.
    tile->setParent(this);
    m_tiles.append(tile);
}

void TileGroup::arrange(int maxRows, int columnBlock, int regular, int gap)
{
    // Counted in half cells. maxRows 1 gives 2 half rows, and a column block of 2 gives 4 half
    // columns, widened to the widest tile so any tile fits an empty block.
    const int rows = std::max(1, maxRows) * 2;
    int blockWidth = std::max(1, columnBlock) * 2;
    for (const Tile* t : m_tiles)
        blockWidth = std::max(blockWidth, t->cells().width());
    const int half = (regular - gap) / 2;
    const int pitch = half + gap;

    // one occupancy grid per block of columns; a tile takes the first free place of the current
    // block, row by row, or opens the next block
    QVector<QVector<bool>> ocupado;
    const auto livre = [&](int x, int y, QSize c) {
        for (int j = y; j < y + c.height(); ++j)
            for (int i = x; i < x + c.width(); ++i)
                if (ocupado[j][i])
                    return false;
        return true;
    };
    int bloco = 0;
    int usedRows = 0;
    int usedBlocks = 0;
    ocupado = QVector<QVector<bool>>(rows, QVector<bool>(blockWidth, false));
    for (Tile* t : m_tiles) {
        // Set before the tile is sized, so its sizeHint agrees with the geometry given here.
        t->m_regular = regular;
        t->m_gap = gap;
        // Clamping to the grid means a fresh empty block always has room, so the search loop ends.
        const QSize c(std::min(t->cells().width(), blockWidth), std::min(t->cells().height(), rows));
        QPoint lugar(-1, -1);
        // Blocks fill in order and are never revisited: once a new block opens, later tiles cannot
        // use gaps in earlier ones.
        while (lugar.x() < 0) {
            for (int y = 0; y + c.height() <= rows && lugar.x() < 0; ++y)
                for (int x = 0; x + c.width() <= blockWidth; ++x)
                    if (livre(x, y, c)) {
                        lugar = QPoint(x, y);
                        break;
                    }
            if (lugar.x() < 0) {
                ++bloco;
                ocupado = QVector<QVector<bool>>(rows, QVector<bool>(blockWidth, false));
            }
        }
        for (int j = lugar.y(); j < lugar.y() + c.height(); ++j)
            for (int i = lugar.x(); i < lugar.x() + c.width(); ++i)
                ocupado[j][i] = true;
        usedRows = std::max(usedRows, lugar.y() + c.height());
        usedBlocks = bloco + 1;
        const QSize px = Tile::pixelSize(t->tileSize(), regular, gap);
        // With maxRows 1, column block 2, regular 120 and gap 8 (pitch 64), two regular tiles land
        // at x 0 and 128. A large tile then opens block 1 at 4 × 64 = 256, one gap after the edge
        // at 248.
        t->setGeometry((bloco * blockWidth + lugar.x()) * pitch, m_captionHeight + lugar.y() * pitch, px.width(), px.height());
        t->show();
    }
    const int colunas = usedBlocks * blockWidth;
    // The trailing gap after the last column and row is left out. The width stays at least 1 even
    // with no tiles.
    setFixedSize(std::max(1, colunas * pitch - gap), m_captionHeight + std::max(0, usedRows * pitch - gap));
}

void TileGroup::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QFont fonte = font();
    fonte.setPixelSize(16);
    p.setFont(fonte);
    p.setPen(palette().color(QPalette::WindowText));
    // Drawn in the caption band above the first row, stopping 6 px short of it.
    p.drawText(QRect(0, 0, width(), m_captionHeight - 6), Qt::AlignLeft | Qt::AlignVCenter, m_caption);
}

// --- TileBoard ----------------------------------------------------------------------------------

TileBoard::TileBoard(QWidget* parent) : QScrollArea(parent), m_content(new QWidget)
{
    m_content->setObjectName(QStringLiteral("tileBoardContent"));
    auto* linha = new QHBoxLayout(m_content);
    linha->setContentsMargins(20, 10, 20, 10);
    linha->setSpacing(40);
    // The content takes exactly the size its groups need. With a non-resizable widget, the scroll
    // area scrolls it instead of squeezing it.
    linha->setSizeConstraint(QLayout::SetFixedSize);
    setWidget(m_content);
    setWidgetResizable(false);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::NoFrame);
}

TileGroup* TileBoard::addGroup(const QString& objectName, const QString& caption)
{
    auto* group = new TileGroup(objectName, caption, m_content);
    // Top alignment lines up the captions of groups of different height. The group is not arranged
    // until the next arrange.
    static_cast<QHBoxLayout*>(m_content->layout())->addWidget(group, 0, Qt::AlignTop);
    m_groups.append(group);
    return group;
}

Tile* TileBoard::tile(const QString& objectName) const
{
    // Searches groups in the order they were added and returns the first tile with that name.
    for (TileGroup* g : m_groups)
        for (Tile* t : g->tiles())
            if (t->objectName() == objectName)
                return t;
    return nullptr;
}

void TileBoard::setMaxRows(int rows)
{
    m_maxRows = std::max(1, rows);
    arrange();
}

void TileBoard::setGroupColumnBlock(int columns)
{
    m_columnBlock = std::max(1, columns);
    arrange();
}

void TileBoard::setItemSize(int pixels)
{
    // The lower bound keeps half = (regular - gap) / 2 positive: with gap 8 the smallest size is
    // 18, giving half 5.
    m_regular = std::max(2 * m_gap + 2, pixels);
    arrange();
}

void TileBoard::arrange()
{
    for (TileGroup* g : m_groups) {
        for (Tile* t : g->tiles()) {
            // connected once per tile, the first time the board places it
            if (!t->property("zm_tileConnected").toBool()) {
                t->setProperty("zm_tileConnected", true);
                connect(t, &QAbstractButton::clicked, this, [this, t] { Q_EMIT tileClicked(t->objectName()); });
            }
            // Refreshed on each arrange, so the tool tip follows the tile's current text.
            t->setToolTip(t->text());
        }
        g->arrange(m_maxRows, m_columnBlock, m_regular, m_gap);
    }
    // Lets the content take its new size after each group has fixed its own.
    m_content->adjustSize();
}

} // namespace mv
