// A result list of the search window: titles in five columns ("Durée", "Titre", "Artiste",
// "Catégorie/Sujet", "Id") over a compact row store of our own, shown in a tree view.
//
// Why not a tree widget: its rows are objects of their own, and taking two hundred thousand of
// them out of the view costs tens of milliseconds of per-row work on the window's thread before
// the next search can show anything. Here a row is a fixed-size record whose texts lie in large
// blocks of characters: emptying the list swaps the store for an empty one and frees the old
// one, a few hundred blocks, on a thread of its own. Freeing a million small strings there
// instead would fight the window's thread for the allocator's lock, and on a loaded machine hold
// it for whole time slices.
//
// Everything runs on the window's thread, except the freeing of an emptied store (plain memory,
// shared with nothing of Qt's objects).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QTreeView>

// One row: the five columns' texts and, for the music log, the colour of its text.
struct RangeeTitre {
    std::array<QString, 5> textes;
    QColor couleur;  // invalid: the list's own text colour
};

class ModeleTitres : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // A text of a row (valid until the list changes).
    QStringView Texte(int n, int colonne) const;
    int NbRangees() const { return static_cast<int>(magasin_.lignes.size()); }
    void Vider();
    // Rows added at the end, or, when colonne >= 0, where a stable sort of the list by that
    // column in that order would put them (after the rows they do not sort before).
    void Ajouter(std::vector<RangeeTitre> rangees, int colonne, Qt::SortOrder ordre);
    // A stable sort by the column's text in the user's locale, as a header click asks.
    void Trier(int colonne, Qt::SortOrder ordre);
    void ColorerRangee(int n, const QColor& couleur);

private:
    // A row of the store: where its texts lie in the blocks, and its colour.
    struct Ligne {
        std::array<uint32_t, 5> debut{};
        std::array<uint16_t, 5> longueur{};
        QRgb couleur = 0;
        bool colore = false;
    };
    struct Magasin {
        std::vector<Ligne> lignes;
        std::vector<std::unique_ptr<char16_t[]>> blocs;
        uint32_t utilise = 0;  // characters used in the last block
    };

    uint32_t placer(const QString& texte);
    // The rows take the order given (ordre[k] is the old place of row k): the view and its
    // selection follow.
    void ordonner(const std::vector<int>& ordre);

    Magasin magasin_;
};

class ListeTitres : public QTreeView {
    Q_OBJECT
public:
    explicit ListeTitres(QWidget* parent = nullptr);

    ModeleTitres* Modele() const { return modele_; }
    int NbRangees() const { return modele_->NbRangees(); }
    QString Texte(int rangee, int colonne) const;
    // The row under a point of the viewport (-1: none).
    int RangeeA(const QPoint& point) const;
    // The place of a row in the viewport, across every column.
    QRect RectRangee(int rangee) const;
    // The row selected (-1: none).
    int RangeeChoisie() const;
    // Makes the row current and selected.
    void ChoisirRangee(int rangee);
    void Vider() { modele_->Vider(); }

private:
    ModeleTitres* modele_;
};
