#pragma once
// A board of tiles in captioned groups laid out left to right, in the manner of a start screen.
// Tiles are buttons with a picture and a text in four sizes on one grid of half-tiles; a group
// fills at most maxRows rows of regular tiles and groupColumnBlock regular columns per block, then
// starts the next block to its right. Tiles cannot be dragged.

#include <QAbstractButton>
#include <QIcon>
#include <QList>
#include <QScrollArea>

namespace mv {

class Tile : public QAbstractButton {
    Q_OBJECT
public:
    enum class Size { Small, Regular, Large, ExtraLarge };

    Tile(const QString& objectName, const QString& text, const QIcon& icon, QWidget* parent = nullptr);

    Size tileSize() const { return m_size; }
    void setTileSize(Size size);
    /// The resolution the picture is taken to have: 96 draws it at its own size, 288 at a third.
    int iconSourceDpi() const { return m_dpi; }
    void setIconSourceDpi(int dpi);
    void setColor(const QColor& color);

    /// The tile's extent in half-tile cells (columns, rows).
    QSize cells() const;
    /// The pixel size of a tile of `size`, for a regular tile of `regular` pixels and `gap`.
    static QSize pixelSize(Size size, int regular, int gap);

    QSize sizeHint() const override;

    /// Where the text is written, and the font it is written in: on a small tile as large as
    /// lets every word and line of the text fit.
    QRect textArea() const;
    QFont textFont() const;
    /// How the text is laid out in textArea(): wrapped between words, or anywhere when a piece
    /// (an address) is wider than a small tile.
    int textFlags() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Size m_size = Size::Regular;
    int m_dpi = 96;
    QColor m_color;
    int m_regular = 170;
    int m_gap = 10;
    friend class TileGroup;
};

class TileGroup : public QWidget {
    Q_OBJECT
public:
    TileGroup(const QString& objectName, const QString& caption, QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    void addTile(Tile* tile);
    QList<Tile*> tiles() const { return m_tiles; }

    /// Places the tiles again; the board calls it when a setting or a tile's size changes.
    void arrange(int maxRows, int columnBlock, int regular, int gap);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    QList<Tile*> m_tiles;
    int m_captionHeight = 28;
};

class TileBoard : public QScrollArea {
    Q_OBJECT
public:
    explicit TileBoard(QWidget* parent = nullptr);

    TileGroup* addGroup(const QString& objectName, const QString& caption);
    QList<TileGroup*> groups() const { return m_groups; }
    /// The tile of that object name in any group, or null.
    Tile* tile(const QString& objectName) const;

    int maxRows() const { return m_maxRows; }
    void setMaxRows(int rows);
    int groupColumnBlock() const { return m_columnBlock; }
    void setGroupColumnBlock(int columns);
    /// The regular tile's side in pixels (170 by default).
    void setItemSize(int pixels);

    /// Lays the groups out again (after tiles changed size or text).
    void arrange();
    /// The skin name the board keeps for itself, whatever the program's skin.
    QString skinName() const { return m_skinName; }
    void setSkinName(const QString& name) { m_skinName = name; }

Q_SIGNALS:
    /// A tile was clicked; `name` is its object name.
    void tileClicked(const QString& name);

private:
    QWidget* m_content;
    QList<TileGroup*> m_groups;
    int m_maxRows = 5;
    int m_columnBlock = 2;
    int m_regular = 170;
    int m_gap = 10;
    QString m_skinName;
};

} // namespace mv
