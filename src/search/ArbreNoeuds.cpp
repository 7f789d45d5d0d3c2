/*
 * Builds and looks up a tree's nodes through three records that must stay in step: a hash from key
 * to node, a vector in insertion order and a hash from node to its place in that vector. Each
 * node's key, mark, icon id and last known tick live in the item's own data roles. Changes made
 * here raise Qt's itemChanged like a user's tick does, so parCode_ is up around most of them. It
 * is a plain flag, not a counter: a nested use would lower it too early.
 */
#include "search/ArbreNoeuds.h"

#include <QBitmap>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>

#include "common/Lib_Public.h"

namespace {

// Qt::UserRole + 4 is taken as well, by the last known tick, so a further role starts at + 5.
constexpr int kRoleCle = Qt::UserRole + 1;
constexpr int kRoleMarque = Qt::UserRole + 2;
constexpr int kRoleIcone = Qt::UserRole + 3;

}  // namespace

ArbreNoeuds::ArbreNoeuds(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* noeud, int colonne) {
        if (parCode_ || colonne != 0 || !cases_)
            return;
        // itemChanged also comes for texts and colours: only a tick that really moved counts.
        const bool coche = noeud->checkState(0) == Qt::Checked;
        if (coche == noeud->data(0, Qt::UserRole + 4).toBool())
            return;
        // Storing the tick raises itemChanged again; the flag makes that nested call return at
        // once. It is down again before NodeCheck goes out.
        parCode_ = true;
        noeud->setData(0, Qt::UserRole + 4, coche);
        parCode_ = false;
        emit NodeCheck(noeud);
    });
}

QTreeWidgetItem* ArbreNoeuds::Ajouter(const QString& sCleParent,
                                      const QString& sCle,
                                      const QString& sTexte,
                                      int nIcone)
{
    // Both key checks come before the node is created, so a refused key leaves nothing half added.
    if (cles_.contains(sCle))
        Lib_Public::Err_Raise(35602, QStringLiteral("Key is not unique in collection"));
    QTreeWidgetItem* parent = nullptr;
    if (!sCleParent.isEmpty()) {
        parent = cles_.value(sCleParent);
        if (!parent)
            Lib_Public::Err_Raise(35601, QStringLiteral("Element not found"));
    }
    parCode_ = true;
    auto* noeud = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    noeud->setText(0, sTexte);
    noeud->setData(0, kRoleCle, sCle);
    noeud->setData(0, kRoleIcone, nIcone);
    // Ids count from 1: id 3 shows icones_[2], id 0 shows none. The id is stored even with no
    // strip loaded, for ChargerIcones to use later.
    if (nIcone >= 1 && nIcone <= icones_.size())
        noeud->setIcon(0, icones_[nIcone - 1]);
    if (cases_) {
        noeud->setFlags(noeud->flags() | Qt::ItemIsUserCheckable);
        noeud->setCheckState(0, Qt::Unchecked);
        noeud->setData(0, Qt::UserRole + 4, false);
    }
    parCode_ = false;
    cles_.insert(sCle, noeud);
    ordre_.push_back(noeud);
    // The size after the push is the 1-based index: the first node gets 1.
    index_.insert(noeud, static_cast<int32_t>(ordre_.size()));
    return noeud;
}

void ArbreNoeuds::Vider()
{
    parCode_ = true;
    clear();
    parCode_ = false;
    cles_.clear();
    index_.clear();
    ordre_.clear();
}

QTreeWidgetItem* ArbreNoeuds::Noeud(int32_t index) const
{
    if (index < 1 || index > NbNoeuds())
        return nullptr;
    return ordre_[static_cast<size_t>(index - 1)];
}

int32_t ArbreNoeuds::IndexNoeud(const QTreeWidgetItem* noeud) const
{
    // 0, never a valid index, means an unknown or null node.
    return index_.value(noeud, 0);
}

QString ArbreNoeuds::Cle(const QTreeWidgetItem* noeud)
{
    return noeud ? noeud->data(0, kRoleCle).toString() : QString();
}

QString ArbreNoeuds::Marque(const QTreeWidgetItem* noeud)
{
    return noeud ? noeud->data(0, kRoleMarque).toString() : QString();
}

void ArbreNoeuds::setMarque(QTreeWidgetItem* noeud, const QString& sMarque)
{
    // In a check-tree this write reaches the itemChanged handler, which drops it because the tick
    // has not moved.
    if (noeud)
        noeud->setData(0, kRoleMarque, sMarque);
}

int ArbreNoeuds::Icone(const QTreeWidgetItem* noeud)
{
    return noeud ? noeud->data(0, kRoleIcone).toInt() : 0;
}

bool ArbreNoeuds::Coche(const QTreeWidgetItem* noeud)
{
    return noeud && noeud->checkState(0) == Qt::Checked;
}

void ArbreNoeuds::setCoche(QTreeWidgetItem* noeud, bool bCoche)
{
    if (!noeud)
        return;
    parCode_ = true;
    noeud->setCheckState(0, bCoche ? Qt::Checked : Qt::Unchecked);
    // Without this, a box ticked from code and then unticked by the user would match the stored
    // false, and NodeCheck would be lost.
    noeud->setData(0, Qt::UserRole + 4, bCoche);
    parCode_ = false;
}

bool ArbreNoeuds::ChargerIcones(const QString& sFichier)
{
    RetirerIcones();
    const QImage bande(sFichier);
    if (bande.isNull() || bande.width() < 8 || bande.height() < 1)
        return false;
    // Whole division: a strip 130 pixels wide gives icons of 16, and its last 2 columns are
    // unused.
    const int largeur = bande.width() / 8;
    for (int i = 0; i < 8; ++i) {
        QImage icone = bande.copy(i * largeur, 0, largeur, bande.height());
        // The strip's corner colour is the background of every icon.
        icone = icone.convertToFormat(QImage::Format_ARGB32);
        const QRgb fond = icone.pixel(0, 0);
        QPixmap image = QPixmap::fromImage(icone);
        image.setMask(QPixmap::fromImage(icone).createMaskFromColor(QColor(fond), Qt::MaskInColor));
        icones_.append(QIcon(image));
    }
    parCode_ = true;
    // Nodes added before the strip was loaded get their icon now, from their stored id.
    for (QTreeWidgetItem* noeud : ordre_) {
        const int n = Icone(noeud);
        if (n >= 1 && n <= 8)
            noeud->setIcon(0, icones_[n - 1]);
    }
    parCode_ = false;
    return true;
}

void ArbreNoeuds::RetirerIcones()
{
    // The nodes keep their icon ids, so a later strip can dress them again.
    icones_.clear();
    parCode_ = true;
    for (QTreeWidgetItem* noeud : ordre_)
        noeud->setIcon(0, QIcon());
    parCode_ = false;
}
