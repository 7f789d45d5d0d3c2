/*
 * Stores the result rows compactly and shows them through a flat table model under a tree view.
 * Ajouter copies each row's texts into large character blocks by way of placer and keeps only
 * offsets, lengths and a colour per row; Texte turns an offset back into a view, which data, the
 * sorting code and the widget all read. Trier and larger sorted additions compute a permutation of
 * row numbers that ordonner applies, carrying persistent indexes along. Sorted additions rely on
 * the list already being in the column and direction they are given. Vider replaces the whole
 * store at once.
 */
#include "search/ListeTitres.h"

#include <algorithm>
#include <numeric>
#include <thread>
#include <utility>

#include <QBrush>
#include <QCollator>
#include <QHeaderView>
#include <QItemSelectionModel>

#include "search/ListeTrieeLocale.h"

namespace {

// Indexed by column number, so the order here must match that of RangeeTitre::textes.
const std::array<QString, 5> kEntetes = {QStringLiteral("Durée"), QStringLiteral("Titre"),
                                         QStringLiteral("Artiste"), QStringLiteral("Catégorie/Sujet"),
                                         QStringLiteral("Id")};

// Below this many rows an emptied store is freed at once: a thread would cost more.
constexpr size_t kFreeSurFil = 5000;
// Up to this many rows added to a sorted list are inserted one by one rather than merged.
constexpr size_t kPeuDeRangees = 16;
// Characters per block of texts; a longer text is cut to it.
constexpr uint32_t kBloc = 32768;

// The order of a header click: the texts in the order of the search lists' locale.
bool avant(QStringView a, QStringView b, Qt::SortOrder ordre)
{
    // Built on the first call and reused, as a sort compares many times; a locale changed later
    // has no effect on it.
    static const QCollator collateur(LocaleDeTri());
    // Descending swaps the operands instead of negating the result: equal texts then give false
    // both ways, which the standard sorts require and which keeps them stable.
    return ordre == Qt::AscendingOrder ? collateur.compare(a, b) < 0 : collateur.compare(b, a) < 0;
}

}  // namespace

int ModeleTitres::rowCount(const QModelIndex& parent) const
{
    // The rows are a flat table: only the invalid root index has any, and a row itself reports
    // none.
    return parent.isValid() ? 0 : NbRangees();
}

int ModeleTitres::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant ModeleTitres::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= NbRangees() || index.column() > 4)
        return {};
    const Ligne& r = magasin_.lignes[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return Texte(index.row(), index.column()).toString();
        case Qt::TextAlignmentRole:
            if (index.column() == 4)
                return static_cast<int>(Qt::AlignHCenter);
            return {};
        case Qt::ForegroundRole:
            // The flag decides, not the colour value, so an uncoloured row falls back to the
            // view's own text colour.
            if (r.colore)
                return QBrush(QColor::fromRgb(r.couleur));
            return {};
        default:
            return {};
    }
}

QVariant ModeleTitres::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section > 4)
        return {};
    if (role == Qt::DisplayRole)
        return kEntetes[static_cast<size_t>(section)];
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(section == 4 ? Qt::AlignHCenter : Qt::AlignLeft);
    return {};
}

Qt::ItemFlags ModeleTitres::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Splits the global offset into block and position: 70000 is block 2 (2 * 32768 = 65536),
// character 4464. Neither argument is checked here, so callers must pass an existing row and a
// column from 0 to 4.
QStringView ModeleTitres::Texte(int n, int colonne) const
{
    const Ligne& l = magasin_.lignes[static_cast<size_t>(n)];
    const auto c = static_cast<size_t>(colonne);
    const uint32_t debut = l.debut[c];
    return {magasin_.blocs[debut / kBloc].get() + debut % kBloc, static_cast<qsizetype>(l.longueur[c])};
}

// Copies a text, cut to kBloc characters, into the last block and returns its global offset. With
// 100 characters used in the third block the result is 2 * 32768 + 100 = 65636.
uint32_t ModeleTitres::placer(const QString& texte)
{
    const auto n = static_cast<uint32_t>(std::min<qsizetype>(texte.size(), kBloc));
    // A text is not split over two blocks: with 32000 characters used, one of 1000 opens a new
    // block and the last 768 places stay empty.
    if (magasin_.blocs.empty() || magasin_.utilise + n > kBloc) {
        magasin_.blocs.push_back(std::make_unique_for_overwrite<char16_t[]>(kBloc));
        magasin_.utilise = 0;
    }
    const auto debut = static_cast<uint32_t>(magasin_.blocs.size() - 1) * kBloc + magasin_.utilise;
    std::copy_n(texte.utf16(), n, magasin_.blocs.back().get() + magasin_.utilise);
    magasin_.utilise += n;
    return debut;
}

void ModeleTitres::Vider()
{
    if (magasin_.lignes.empty())
        return;
    beginResetModel();
    // The swap is all that happens between the reset signals, so the views see an empty list
    // without waiting for the old memory.
    Magasin ancien = std::exchange(magasin_, {});
    endResetModel();
    if (ancien.lignes.size() >= kFreeSurFil)
        std::thread([a = std::move(ancien)] {}).detach();
}

// Takes one of three ways: no valid column appends, a few rows are inserted singly, and more are
// appended and then merged through a permutation.
void ModeleTitres::Ajouter(std::vector<RangeeTitre> rangees, int colonne, Qt::SortOrder ordre)
{
    if (rangees.empty())
        return;
    const bool trie = colonne >= 0 && colonne <= 4;
    auto ligne = [this](const RangeeTitre& r) {
        Ligne l;
        for (size_t c = 0; c < 5; ++c) {
            l.debut[c] = placer(r.textes[c]);
            // The same cut as in placer, so length and copied characters agree; kBloc must stay
            // within what uint16_t holds.
            l.longueur[c] = static_cast<uint16_t>(std::min<qsizetype>(r.textes[c].size(), kBloc));
        }
        l.colore = r.couleur.isValid();
        l.couleur = l.colore ? r.couleur.rgba() : 0;
        return l;
    };
    // A row or a few into a sorted list (the data tree's loads add them one by one): each goes
    // straight to its place.
    if (trie && rangees.size() <= kPeuDeRangees) {
        for (const RangeeTitre& r : rangees) {
            const QString& t = r.textes[static_cast<size_t>(colonne)];
            int bas = 0;
            int haut = NbRangees();
            while (bas < haut) {
                const int milieu = bas + (haut - bas) / 2;
                // Going left only when the new text sorts strictly before leaves the new row after
                // its equals, as a stable sort would.
                if (avant(t, Texte(milieu, colonne), ordre))
                    haut = milieu;
                else
                    bas = milieu + 1;
            }
            beginInsertRows({}, bas, bas);
            magasin_.lignes.insert(magasin_.lignes.begin() + bas, ligne(r));
            endInsertRows();
        }
        return;
    }
    const int n = NbRangees();
    const int m = static_cast<int>(rangees.size());
    beginInsertRows({}, n, n + m - 1);
    // Appended unsorted first, so that old and new rows can be compared through the same row
    // numbers.
    for (const RangeeTitre& r : rangees)
        magasin_.lignes.push_back(ligne(r));
    endInsertRows();
    if (!trie)
        return;
    auto texte = [&](int i) { return Texte(i, colonne); };
    // The new rows in their order (equal ones as they came), then each after the rows already
    // listed that it does not sort before: a binary search each, the rows moved once.
    std::vector<int> nouveaux(static_cast<size_t>(m));
    std::iota(nouveaux.begin(), nouveaux.end(), n);
    std::stable_sort(nouveaux.begin(), nouveaux.end(),
                     [&](int a, int b) { return avant(texte(a), texte(b), ordre); });
    std::vector<int> ordreFinal;
    ordreFinal.reserve(static_cast<size_t>(n + m));
    int pris = 0;
    for (int k : nouveaux) {
        // The new rows come in sorted order, so none belongs before the place of the previous one.
        // With old rows A C E (0 1 2) and new rows D B (3 4), nouveaux is 4 3 and ordreFinal
        // becomes 0 4 1 3 2.
        int bas = pris;
        int haut = n;
        while (bas < haut) {
            const int milieu = bas + (haut - bas) / 2;
            if (avant(texte(k), texte(milieu), ordre))
                haut = milieu;
            else
                bas = milieu + 1;
        }
        for (; pris < bas; ++pris)
            ordreFinal.push_back(pris);
        ordreFinal.push_back(k);
    }
    for (; pris < n; ++pris)
        ordreFinal.push_back(pris);
    ordonner(ordreFinal);
}

// Sorts row numbers, not rows. Rows with equal texts keep their current order, so sorting by one
// column and then another leaves the first order within equal texts.
void ModeleTitres::Trier(int colonne, Qt::SortOrder ordre)
{
    if (colonne < 0 || colonne > 4 || magasin_.lignes.empty())
        return;
    std::vector<int> ordreFinal(magasin_.lignes.size());
    std::iota(ordreFinal.begin(), ordreFinal.end(), 0);
    std::stable_sort(ordreFinal.begin(), ordreFinal.end(),
                     [&](int a, int b) { return avant(Texte(a, colonne), Texte(b, colonne), ordre); });
    ordonner(ordreFinal);
}

// An invalid colour takes the row back to the default text colour.
void ModeleTitres::ColorerRangee(int n, const QColor& couleur)
{
    if (n < 0 || n >= NbRangees())
        return;
    Ligne& l = magasin_.lignes[static_cast<size_t>(n)];
    l.colore = couleur.isValid();
    l.couleur = l.colore ? couleur.rgba() : 0;
    emit dataChanged(index(n, 0), index(n, 4), {Qt::ForegroundRole});
}

// Needs every old row number exactly once in ordre. Only the small records move; the offsets they
// hold stay valid because the blocks are untouched.
void ModeleTitres::ordonner(const std::vector<int>& ordre)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> nouvelles(ordre.size());
    std::vector<Ligne> lignes(ordre.size());
    for (size_t k = 0; k < ordre.size(); ++k) {
        const auto ancienne = static_cast<size_t>(ordre[k]);
        // The inverse mapping: ordre 2 0 1 gives nouvelles 1 2 0, so old row 0 is now row 1.
        nouvelles[ancienne] = static_cast<int>(k);
        lignes[k] = magasin_.lignes[ancienne];
    }
    magasin_.lignes = std::move(lignes);
    // Read after layoutAboutToBeChanged, since selection models create persistent indexes in
    // response to that signal.
    const QModelIndexList de = persistentIndexList();
    QModelIndexList vers;
    vers.reserve(de.size());
    for (const QModelIndex& i : de)
        vers.append(index(nouvelles[static_cast<size_t>(i.row())], i.column()));
    changePersistentIndexList(de, vers);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

ListeTitres::ListeTitres(QWidget* parent) : QTreeView(parent), modele_(new ModeleTitres(this))
{
    setModel(modele_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Lets the view measure one row's height and use it for all, which matters with very long
    // lists.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

QString ListeTitres::Texte(int rangee, int colonne) const
{
    if (rangee < 0 || rangee >= NbRangees() || colonne < 0 || colonne > 4)
        return {};
    // A copy, which outlives later changes to the list, unlike the view the model returns.
    return modele_->Texte(rangee, colonne).toString();
}

int ListeTitres::RangeeA(const QPoint& point) const
{
    const QModelIndex i = indexAt(point);
    return i.isValid() ? i.row() : -1;
}

QRect ListeTitres::RectRangee(int rangee) const
{
    if (rangee < 0 || rangee >= NbRangees())
        return {};
    // The header takes viewport positions, so the scroll offset is subtracted. With a length of
    // 600 scrolled by 100, the ends are at -100 and 499. This finds the outer columns even after
    // the user has moved them.
    const int premiere = header()->logicalIndexAt(-header()->offset());
    const int derniere = header()->logicalIndexAt(header()->length() - header()->offset() - 1);
    return visualRect(modele_->index(rangee, premiere)) | visualRect(modele_->index(rangee, derniere));
}

int ListeTitres::RangeeChoisie() const
{
    const QModelIndexList choisis = selectionModel()->selectedIndexes();
    // A selected row contributes an index per column; with single selection they share one row, so
    // the first is enough.
    return choisis.isEmpty() ? -1 : choisis.first().row();
}

void ListeTitres::ChoisirRangee(int rangee)
{
    if (rangee < 0 || rangee >= NbRangees()) {
        // Drops the current index as well as the selection.
        selectionModel()->clear();
        return;
    }
    selectionModel()->setCurrentIndex(modele_->index(rangee, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
