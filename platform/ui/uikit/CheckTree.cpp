#include "platform/ui/uikit/CheckTree.h"

#include <QString>
#include <QTreeWidget>

#include <algorithm>

namespace UiKit {

namespace {
bool IsChecked(TCheckState s) { return s == csCheckedNormal || s == csCheckedPressed; }
bool IsMixed(TCheckState s) { return s == csMixedNormal || s == csMixedPressed; }
Qt::CheckState ToQt(TCheckState s) {
    return IsChecked(s) ? Qt::Checked : IsMixed(s) ? Qt::PartiallyChecked : Qt::Unchecked;
}
} // namespace

TCheckNode* TCheckNode::NextSibling() const {
    if (!Parent) return nullptr;
    auto& siblings = Parent->Children;
    for (std::size_t i = 0; i + 1 < siblings.size(); ++i)
        if (siblings[i].get() == this) return siblings[i + 1].get();
    return nullptr;
}

TCheckTree::TCheckTree(Rtl::TComponent* owner) : TWinControl(owner) {}
TCheckTree::~TCheckTree() = default;

TCheckNode* TCheckTree::AddChild(TCheckNode* parent, void* data) {
    if (!parent) parent = &FRoot;
    auto node = std::make_unique<TCheckNode>();
    node->Parent = parent;
    node->Data = data;
    parent->Children.push_back(std::move(node));
    return parent->Children.back().get();
}

void TCheckTree::Clear() {
    FRoot.Children.clear();
    Refresh();
}

void TCheckTree::SetCheckState(TCheckNode* node, TCheckState state) {
    if (!node) return;
    std::function<void(TCheckNode*)> down = [&](TCheckNode* n) {
        n->CheckState = state;
        if (!IsMixed(state))
            for (auto& c : n->Children) down(c.get());
    };
    down(node);
    UpdateParents(node);
}

void TCheckTree::UpdateParents(TCheckNode* node) {
    for (TCheckNode* p = node->Parent; p && p != &FRoot; p = p->Parent) {
        const bool all = std::all_of(p->Children.begin(), p->Children.end(), [](auto& c) { return IsChecked(c->CheckState); });
        const bool none = std::all_of(p->Children.begin(), p->Children.end(),
                                      [](auto& c) { return !IsChecked(c->CheckState) && !IsMixed(c->CheckState); });
        p->CheckState = all ? csCheckedNormal : none ? csUncheckedNormal : csMixedNormal;
    }
}

std::string TCheckTree::GetText(TCheckNode* node, int column) {
    if (!node || !OnGetText) return {};
    std::wstring text;
    OnGetText(this, node, column, ttNormal, text);
    return QString::fromStdWString(text).toStdString();
}

QWidget* TCheckTree::CreateWidget() {
    auto* tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    QObject::connect(tree, &QTreeWidget::itemChanged, tree, [this](QTreeWidgetItem* item, int) {
        if (FRefreshing) return;
        auto* node = static_cast<TCheckNode*>(item->data(0, Qt::UserRole).value<void*>());
        SetCheckState(node, item->checkState(0) == Qt::Checked ? csCheckedNormal : csUncheckedNormal);
        Refresh();
    });
    return tree;
}

void TCheckTree::Refresh() {
    auto* tree = static_cast<QTreeWidget*>(Widget());
    if (!tree) return;
    FRefreshing = true;
    tree->clear();
    std::function<void(TCheckNode*, QTreeWidgetItem*)> add = [&](TCheckNode* n, QTreeWidgetItem* parentItem) {
        for (auto& c : n->Children) {
            auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(tree);
            item->setText(0, QString::fromStdString(GetText(c.get(), 0)));
            item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(c.get()));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, ToQt(c->CheckState));
            add(c.get(), item);
        }
    };
    add(&FRoot, nullptr);
    tree->expandAll();
    FRefreshing = false;
}

} // namespace UiKit
