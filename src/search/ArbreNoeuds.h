// The tree of the search window (data tree and filter check-trees): a QTreeWidget whose nodes
// have a unique key, a load mark and an icon id, are found by key or by their 1-based index in
// order of insertion, and carry a tick box in the check-trees. NodeCheck is raised for the ticks
// of the user only: ticks set from code raise nothing.
#pragma once

#include <cstdint>
#include <vector>

#include <QHash>
#include <QIcon>
#include <QList>
#include <QTreeWidget>

class ArbreNoeuds : public QTreeWidget {
    Q_OBJECT
public:
    explicit ArbreNoeuds(QWidget* parent = nullptr);

    // Adds a node under the node of sCleParent (a root when it is empty). Failure 35602 when
    // the key is already in the tree, 35601 when the parent key is not.
    QTreeWidgetItem* Ajouter(const QString& sCleParent,
                             const QString& sCle,
                             const QString& sTexte,
                             int nIcone);
    // Every node removed.
    void Vider();

    int32_t NbNoeuds() const { return static_cast<int32_t>(ordre_.size()); }
    // Node 1 .. NbNoeuds in order of insertion; nullptr outside.
    QTreeWidgetItem* Noeud(int32_t index) const;
    int32_t IndexNoeud(const QTreeWidgetItem* noeud) const;
    QTreeWidgetItem* NoeudCle(const QString& sCle) const { return cles_.value(sCle); }

    static QString Cle(const QTreeWidgetItem* noeud);
    static QString Marque(const QTreeWidgetItem* noeud);
    static void setMarque(QTreeWidgetItem* noeud, const QString& sMarque);
    static int Icone(const QTreeWidgetItem* noeud);

    // Tick boxes on every node added from now on.
    void setCasesACocher(bool bCases) { cases_ = bCases; }
    static bool Coche(const QTreeWidgetItem* noeud);
    // A tick set from code: NodeCheck is not raised.
    void setCoche(QTreeWidgetItem* noeud, bool bCoche);

    // Loads a strip of eight icons (ids 1 to 8, side by side, each as wide as the strip is high
    // or an eighth of its width) from a picture file. False, and no icons, when the file cannot
    // be read or is too small to hold eight.
    bool ChargerIcones(const QString& sFichier);
    void RetirerIcones();
    bool AIcones() const { return !icones_.isEmpty(); }

signals:
    void NodeCheck(QTreeWidgetItem* noeud);

private:
    QHash<QString, QTreeWidgetItem*> cles_;
    QHash<const QTreeWidgetItem*, int32_t> index_;
    std::vector<QTreeWidgetItem*> ordre_;
    QList<QIcon> icones_;
    bool cases_ = false;
    bool parCode_ = false;
};
