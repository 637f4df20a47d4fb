// The dynamic tree: node pool, insertion by perimeter cost, rotations that keep
// the tree balanced, metrics, invariant checks and the bottom-up rebuild.
#include "collision/pvDynamicTree.h"

#include <cstring>

namespace {

// Keeps boxes in a binary tree whose leaves are the caller's proxies and whose internal nodes hold
// the union of their two children. Nodes live in one growable array and refer to each other by
// index, with unused slots chained through a free list. Creating or moving a proxy widens its box
// and inserts the leaf beside a cheap sibling. Insertion and removal then climb to the root,
// rotating and refitting each ancestor from its children. The rebuild discards the internal nodes
// and joins the leaves again pair by pair, while the invariant walk checks links, heights, boxes
// and the free list.
const int32 kInitialNodeCapacity = 16;

}  // namespace

// [SECTION] Node pool

pvDynamicTree::pvDynamicTree() {
    m_root = pv_nullNode;

    // The capacity must start above zero: slot m_nodeCapacity - 1 is written below, and
    // AllocateNode grows the pool by doubling.
    m_nodeCapacity = kInitialNodeCapacity;
    m_nodeCount = 0;
    m_nodes = static_cast<pvTreeNode*>(pvAlloc(m_nodeCapacity * static_cast<int32>(sizeof(pvTreeNode))));
    std::memset(static_cast<void*>(m_nodes), 0, static_cast<size_t>(m_nodeCapacity) * sizeof(pvTreeNode));

    // Link the pool into the free list in ascending order.
    for (int32 i = 0; i < m_nodeCapacity - 1; ++i) {
        m_nodes[i].next = i + 1;
        m_nodes[i].height = -1;
    }
    m_nodes[m_nodeCapacity - 1].next = pv_nullNode;
    m_nodes[m_nodeCapacity - 1].height = -1;
    m_freeList = 0;

    m_insertionCount = 0;
}

// All nodes sit in one block, so a single free releases the tree. The objects behind userData are
// left alone.
pvDynamicTree::~pvDynamicTree() {
    pvFree(m_nodes);
}

// Pops the head of the free list and returns its index, doubling the pool first when the list is
// empty. Growth replaces m_nodes, so node pointers and references taken before a call may dangle
// afterwards, while indices stay valid.
int32 pvDynamicTree::AllocateNode() {
    if (m_freeList == pv_nullNode) {
        // Every node is in use, so the first m_nodeCount slots are the whole pool.
        pvAssert(m_nodeCount == m_nodeCapacity);

        pvTreeNode* oldNodes = m_nodes;
        // For example, a full pool of 16 becomes 32: slots 0 to 15 are copied to the same indices,
        // slots 16 to 31 are chained together, and the free list restarts at 16.
        m_nodeCapacity *= 2;
        m_nodes = static_cast<pvTreeNode*>(pvAlloc(m_nodeCapacity * static_cast<int32>(sizeof(pvTreeNode))));
        std::memcpy(static_cast<void*>(m_nodes), oldNodes, static_cast<size_t>(m_nodeCount) * sizeof(pvTreeNode));
        std::memset(static_cast<void*>(m_nodes + m_nodeCount), 0,
                    static_cast<size_t>(m_nodeCapacity - m_nodeCount) * sizeof(pvTreeNode));
        pvFree(oldNodes);

        for (int32 i = m_nodeCount; i < m_nodeCapacity - 1; ++i) {
            m_nodes[i].next = i + 1;
            m_nodes[i].height = -1;
        }
        m_nodes[m_nodeCapacity - 1].next = pv_nullNode;
        m_nodes[m_nodeCapacity - 1].height = -1;
        m_freeList = m_nodeCount;
    }

    int32 nodeId = m_freeList;
    m_freeList = m_nodes[nodeId].next;
    m_nodes[nodeId].parent = pv_nullNode;
    m_nodes[nodeId].child1 = pv_nullNode;
    m_nodes[nodeId].child2 = pv_nullNode;
    // Height 0 marks the slot as a used leaf, where free slots have -1. A caller building an
    // internal node overwrites it together with the child links.
    m_nodes[nodeId].height = 0;
    m_nodes[nodeId].userData = nullptr;
    ++m_nodeCount;
    return nodeId;
}

// Pushes the slot onto the front of the free list, so the slot freed last is handed out first. No
// links in other nodes are touched: the caller must redirect whatever still refers to this node.
void pvDynamicTree::FreeNode(int32 nodeId) {
    pvAssert(0 <= nodeId && nodeId < m_nodeCapacity);
    pvAssert(0 < m_nodeCount);
    // The old list head has to be saved in the node before m_freeList is overwritten, or the rest
    // of the list would be lost.
    m_nodes[nodeId].next = m_freeList;
    m_nodes[nodeId].height = -1;
    m_freeList = nodeId;
    --m_nodeCount;
}

// [SECTION] Proxies

int32 pvDynamicTree::CreateProxy(const pvAABB& aabb, void* userData) {
    // The proxy id is the leaf's index in the pool. It survives pool growth, moves and rebuilds,
    // because none of them relocates a leaf to another slot.
    int32 proxyId = AllocateNode();

    pvVec2 r(pv_aabbExtension, pv_aabbExtension);
    // The stored box is larger than the given one by the margin on each side, so small movements
    // stay inside it and MoveProxy can return early.
    m_nodes[proxyId].aabb.lowerBound = aabb.lowerBound - r;
    m_nodes[proxyId].aabb.upperBound = aabb.upperBound + r;
    m_nodes[proxyId].userData = userData;
    m_nodes[proxyId].height = 0;

    InsertLeaf(proxyId);
    return proxyId;
}

void pvDynamicTree::DestroyProxy(int32 proxyId) {
    pvAssert(0 <= proxyId && proxyId < m_nodeCapacity);
    pvAssert(m_nodes[proxyId].height == 0);

    // The leaf must be unlinked before its slot is freed, since RemoveLeaf reads its parent link
    // and FreeNode makes the slot available for reuse.
    RemoveLeaf(proxyId);
    FreeNode(proxyId);
}

// Returns false, leaving the tree untouched, while the stored widened box still contains the new
// one. Otherwise the same leaf is taken out, given a new box and reinserted, and the result is
// true; the proxy id does not change.
bool pvDynamicTree::MoveProxy(int32 proxyId, const pvAABB& aabb, const pvVec2& displacement) {
    pvAssert(0 <= proxyId && proxyId < m_nodeCapacity);
    pvAssert(m_nodes[proxyId].height == 0);

    if (m_nodes[proxyId].aabb.Contains(aabb)) {
        return false;
    }

    RemoveLeaf(proxyId);

    // Widen by the margin, then stretch along the motion so that the proxy can keep
    // moving this way for a while without being reinserted.
    pvAABB b = aabb;
    pvVec2 r(pv_aabbExtension, pv_aabbExtension);
    b.lowerBound = b.lowerBound - r;
    b.upperBound = b.upperBound + r;

    pvVec2 d = pv_aabbMultiplier * displacement;
    // Only the side facing the motion is stretched. With d = (-3, 2), the lower x bound drops by 3
    // and the upper y bound rises by 2, while the other two bounds keep just the margin. A zero
    // component adds nothing.
    if (d.x < 0.0f) {
        b.lowerBound.x += d.x;
    } else {
        b.upperBound.x += d.x;
    }
    if (d.y < 0.0f) {
        b.lowerBound.y += d.y;
    } else {
        b.upperBound.y += d.y;
    }

    // The box has to be stored before InsertLeaf runs, because the search for a sibling reads it
    // from the node.
    m_nodes[proxyId].aabb = b;

    InsertLeaf(proxyId);
    return true;
}

// [SECTION] Insertion and removal

void pvDynamicTree::InsertLeaf(int32 leaf) {
    // Counts every insertion, including the reinsertions made by MoveProxy. RebuildBottomUp links
    // leaves without coming through here and so leaves the counter unchanged.
    ++m_insertionCount;

    if (m_root == pv_nullNode) {
        m_root = leaf;
        m_nodes[m_root].parent = pv_nullNode;
        return;
    }

    // Descend to the sibling that adds the least perimeter to the tree.
    pvAABB leafAABB = m_nodes[leaf].aabb;
    int32 index = m_root;
    while (m_nodes[index].IsLeaf() == false) {
        int32 child1 = m_nodes[index].child1;
        int32 child2 = m_nodes[index].child2;

        // The area variables here hold perimeters, which serve as the cost measure throughout the
        // descent.
        float32 area = m_nodes[index].aabb.GetPerimeter();

        pvAABB combinedAABB;
        combinedAABB.Combine(m_nodes[index].aabb, leafAABB);
        float32 combinedArea = combinedAABB.GetPerimeter();

        // Cost of a new parent for this node and the leaf.
        float32 cost = 2.0f * combinedArea;

        // The least that any deeper choice adds to this node and its ancestors.
        float32 inheritanceCost = 2.0f * (combinedArea - area);

        // A leaf child would get a new parent with the combined box, so its whole perimeter
        // counts. An internal child already has a box, so only its growth counts. Say this node
        // grows from 10 to 12, giving cost 24 and inheritance 4. A leaf child with union 9 costs
        // 13, and an internal child growing from 6 to 8 costs 6, so the descent takes the internal
        // child.
        float32 cost1;
        {
            pvAABB aabb;
            aabb.Combine(leafAABB, m_nodes[child1].aabb);
            if (m_nodes[child1].IsLeaf()) {
                cost1 = aabb.GetPerimeter() + inheritanceCost;
            } else {
                float32 oldArea = m_nodes[child1].aabb.GetPerimeter();
                float32 newArea = aabb.GetPerimeter();
                cost1 = (newArea - oldArea) + inheritanceCost;
            }
        }

        float32 cost2;
        {
            pvAABB aabb;
            aabb.Combine(leafAABB, m_nodes[child2].aabb);
            if (m_nodes[child2].IsLeaf()) {
                cost2 = aabb.GetPerimeter() + inheritanceCost;
            } else {
                float32 oldArea = m_nodes[child2].aabb.GetPerimeter();
                float32 newArea = aabb.GetPerimeter();
                cost2 = (newArea - oldArea) + inheritanceCost;
            }
        }

        // Stopping here makes the current internal node, with its whole subtree, the sibling of
        // the new leaf. The comparison is strict, so a tie with either child continues the
        // descent.
        if (cost < cost1 && cost < cost2) {
            break;
        }

        // Ties go to child2.
        if (cost1 < cost2) {
            index = child1;
        } else {
            index = child2;
        }
    }

    int32 sibling = index;

    // AllocateNode may move the pool: no node pointers are held across it.
    int32 oldParent = m_nodes[sibling].parent;
    int32 newParent = AllocateNode();
    m_nodes[newParent].parent = oldParent;
    m_nodes[newParent].userData = nullptr;
    m_nodes[newParent].aabb.Combine(leafAABB, m_nodes[sibling].aabb);
    // The leaf has height 0, so the sibling's height alone decides the parent's. A tall subtree as
    // sibling can leave this new node unbalanced, which is why the climb below starts at it.
    m_nodes[newParent].height = m_nodes[sibling].height + 1;

    // The old parent's child link must be redirected from the sibling to the new node. Without an
    // old parent the sibling was the root, and the new node takes over that role.
    if (oldParent != pv_nullNode) {
        if (m_nodes[oldParent].child1 == sibling) {
            m_nodes[oldParent].child1 = newParent;
        } else {
            m_nodes[oldParent].child2 = newParent;
        }
    } else {
        m_root = newParent;
    }
    m_nodes[newParent].child1 = sibling;
    m_nodes[newParent].child2 = leaf;
    m_nodes[sibling].parent = newParent;
    m_nodes[leaf].parent = newParent;

    // Rebalance and refit the path to the root.
    index = m_nodes[leaf].parent;
    while (index != pv_nullNode) {
        // Balance compares the children's heights, which are already up to date because the climb
        // goes upwards. After a rotation a different node stands here, so its returned index must
        // be used for the refit and the next step. Without a rotation Balance changes nothing, and
        // the refit below is what updates this node.
        index = Balance(index);

        int32 child1 = m_nodes[index].child1;
        int32 child2 = m_nodes[index].child2;
        pvAssert(child1 != pv_nullNode);
        pvAssert(child2 != pv_nullNode);

        m_nodes[index].height = 1 + pvMax(m_nodes[child1].height, m_nodes[child2].height);
        m_nodes[index].aabb.Combine(m_nodes[child1].aabb, m_nodes[child2].aabb);

        index = m_nodes[index].parent;
    }
}

// Unlinks the leaf and frees its parent, which would otherwise be left with one child. The leaf's
// own slot stays allocated, so DestroyProxy can free it or MoveProxy can insert it again.
void pvDynamicTree::RemoveLeaf(int32 leaf) {
    if (leaf == m_root) {
        m_root = pv_nullNode;
        return;
    }

    // A leaf that is not the root has a parent with exactly two children, so a sibling exists and
    // can replace that parent.
    int32 parent = m_nodes[leaf].parent;
    int32 grandParent = m_nodes[parent].parent;
    int32 sibling = m_nodes[parent].child1 == leaf ? m_nodes[parent].child2 : m_nodes[parent].child1;

    if (grandParent != pv_nullNode) {
        // The sibling takes the parent's place; the parent goes back to the pool.
        if (m_nodes[grandParent].child1 == parent) {
            m_nodes[grandParent].child1 = sibling;
        } else {
            m_nodes[grandParent].child2 = sibling;
        }
        m_nodes[sibling].parent = grandParent;
        FreeNode(parent);

        int32 index = grandParent;
        // Every ancestor may now have a smaller box or height, so the refit runs all the way to
        // the root, with the same use of Balance as in InsertLeaf.
        while (index != pv_nullNode) {
            index = Balance(index);

            int32 child1 = m_nodes[index].child1;
            int32 child2 = m_nodes[index].child2;

            m_nodes[index].aabb.Combine(m_nodes[child1].aabb, m_nodes[child2].aabb);
            m_nodes[index].height = 1 + pvMax(m_nodes[child1].height, m_nodes[child2].height);

            index = m_nodes[index].parent;
        }
    } else {
        // The parent was the root, so the sibling becomes the root. Its subtree is unchanged and
        // nothing lies above it, so no refit is needed.
        m_root = sibling;
        m_nodes[sibling].parent = pv_nullNode;
        FreeNode(parent);
    }
}

// [SECTION] Balancing

// Rotates the taller grandchild side up when the children of iA differ in height by
// more than one; returns the node now standing in iA's place.
int32 pvDynamicTree::Balance(int32 iA) {
    pvAssert(iA != pv_nullNode);

    pvTreeNode* A = m_nodes + iA;
    // Below height 2 both children are leaves, so there is nothing to rotate.
    if (A->IsLeaf() || A->height < 2) {
        return iA;
    }

    int32 iB = A->child1;
    int32 iC = A->child2;
    pvAssert(0 <= iB && iB < m_nodeCapacity);
    pvAssert(0 <= iC && iC < m_nodeCapacity);

    pvTreeNode* B = m_nodes + iB;
    pvTreeNode* C = m_nodes + iC;

    // Positive when C is the taller child. A difference of one either way is accepted, and each
    // call makes at most one rotation.
    int32 balance = C->height - B->height;

    // Rotate C up.
    if (balance > 1) {
        int32 iF = C->child1;
        int32 iG = C->child2;
        pvTreeNode* F = m_nodes + iF;
        pvTreeNode* G = m_nodes + iG;
        pvAssert(0 <= iF && iF < m_nodeCapacity);
        pvAssert(0 <= iG && iG < m_nodeCapacity);

        // C takes A's place and A becomes its first child. A's old parent must be copied to C
        // before A->parent is overwritten, as it is needed to redirect the link from above.
        C->child1 = iA;
        C->parent = A->parent;
        A->parent = iC;

        if (C->parent != pv_nullNode) {
            if (m_nodes[C->parent].child1 == iA) {
                m_nodes[C->parent].child1 = iC;
            } else {
                pvAssert(m_nodes[C->parent].child2 == iA);
                m_nodes[C->parent].child2 = iC;
            }
        } else {
            m_root = iC;
        }

        // C keeps its taller child and hands the shorter one to A, in the slot C used to occupy.
        // With B at height 0, F at 1 and G at 0, A starts at height 3; afterwards A has B and G at
        // height 1, and C has A and F at height 2.
        if (F->height > G->height) {
            C->child2 = iF;
            A->child2 = iG;
            G->parent = iA;
            // A is now below C, so its box and height must be computed first; C's values are built
            // from them.
            A->aabb.Combine(B->aabb, G->aabb);
            C->aabb.Combine(A->aabb, F->aabb);

            A->height = 1 + pvMax(B->height, G->height);
            C->height = 1 + pvMax(A->height, F->height);
        } else {
            C->child2 = iG;
            A->child2 = iF;
            F->parent = iA;
            A->aabb.Combine(B->aabb, F->aabb);
            C->aabb.Combine(A->aabb, G->aabb);

            A->height = 1 + pvMax(B->height, F->height);
            C->height = 1 + pvMax(A->height, G->height);
        }

        return iC;
    }

    // Rotate B up.
    if (balance < -1) {
        int32 iD = B->child1;
        int32 iE = B->child2;
        pvTreeNode* D = m_nodes + iD;
        pvTreeNode* E = m_nodes + iE;
        pvAssert(0 <= iD && iD < m_nodeCapacity);
        pvAssert(0 <= iE && iE < m_nodeCapacity);

        // Mirror image of the rotation above: B rises, A becomes its first child, and the shorter
        // of D and E fills A's child1 slot.
        B->child1 = iA;
        B->parent = A->parent;
        A->parent = iB;

        if (B->parent != pv_nullNode) {
            if (m_nodes[B->parent].child1 == iA) {
                m_nodes[B->parent].child1 = iB;
            } else {
                pvAssert(m_nodes[B->parent].child2 == iA);
                m_nodes[B->parent].child2 = iB;
            }
        } else {
            m_root = iB;
        }

        // On equal heights the else branch keeps E under B and moves D to A.
        if (D->height > E->height) {
            B->child2 = iD;
            A->child1 = iE;
            E->parent = iA;
            A->aabb.Combine(C->aabb, E->aabb);
            B->aabb.Combine(A->aabb, D->aabb);

            A->height = 1 + pvMax(C->height, E->height);
            B->height = 1 + pvMax(A->height, D->height);
        } else {
            B->child2 = iE;
            A->child1 = iD;
            D->parent = iA;
            A->aabb.Combine(C->aabb, D->aabb);
            B->aabb.Combine(A->aabb, E->aabb);

            A->height = 1 + pvMax(C->height, D->height);
            B->height = 1 + pvMax(A->height, E->height);
        }

        return iB;
    }

    return iA;
}

// [SECTION] Metrics

int32 pvDynamicTree::GetHeight() const {
    if (m_root == pv_nullNode) {
        return 0;
    }
    return m_nodes[m_root].height;
}

// Finds the largest height difference between two siblings by scanning the pool rather than
// walking the tree. It relies on the stored heights.
int32 pvDynamicTree::GetMaxBalance() const {
    int32 maxBalance = 0;
    for (int32 i = 0; i < m_nodeCapacity; ++i) {
        const pvTreeNode* node = m_nodes + i;
        // Skips free slots at -1, leaves at 0, and nodes of height 1, whose two children are both
        // leaves and so never differ.
        if (node->height <= 1) {
            continue;
        }

        pvAssert(node->IsLeaf() == false);
        int32 balance = pvAbs(m_nodes[node->child2].height - m_nodes[node->child1].height);
        maxBalance = pvMax(maxBalance, balance);
    }
    return maxBalance;
}

// Sums the perimeters of all used nodes, root and leaves included, relative to the root's. A root
// of 20 with leaves of 10 and 12 gives 42 / 20 = 2.1; a lower ratio for the same leaves means
// tighter internal boxes.
float32 pvDynamicTree::GetAreaRatio() const {
    if (m_root == pv_nullNode) {
        return 0.0f;
    }

    float32 rootArea = m_nodes[m_root].aabb.GetPerimeter();

    float32 totalArea = 0.0f;
    for (int32 i = 0; i < m_nodeCapacity; ++i) {
        const pvTreeNode* node = m_nodes + i;
        if (node->height < 0) {
            // Free node.
            continue;
        }
        totalArea += node->aabb.GetPerimeter();
    }

    return totalArea / rootArea;
}

// Derives the height from the child links alone, ignoring the stored heights, so it can be used to
// cross-check them. The recursion goes as deep as the subtree is high.
int32 pvDynamicTree::ComputeHeight(int32 nodeId) const {
    pvAssert(0 <= nodeId && nodeId < m_nodeCapacity);
    const pvTreeNode* node = m_nodes + nodeId;
    if (node->IsLeaf()) {
        return 0;
    }
    int32 height1 = ComputeHeight(node->child1);
    int32 height2 = ComputeHeight(node->child2);
    return 1 + pvMax(height1, height2);
}

int32 pvDynamicTree::ComputeHeight() const {
    if (m_root == pv_nullNode) {
        return 0;
    }
    return ComputeHeight(m_root);
}

// [SECTION] Invariant checks

// One walk serves both Validate (assert at the first broken invariant) and
// CheckInvariants (report it). Index checks come before every read, so even a
// corrupted tree is walked without reading outside the pool, and the parent-link
// check rules out cycles and shared children, so the walk always ends.
#define PV_TREE_CHECK(condition)                                         \
    do {                                                                 \
        if (!(condition)) {                                              \
            if (assertEach) {                                            \
                pvAssertFailed(#condition, __FILE__, __LINE__);          \
            }                                                            \
            return false;                                                \
        }                                                                \
    } while (0)

// Returns false at the first broken rule, after reporting it when assertEach is set. With
// checkBoxes false only links, heights, counts and the free list are examined.
bool pvDynamicTree::WalkInvariants(bool assertEach, bool checkBoxes) const {
    PV_TREE_CHECK(0 <= m_nodeCount && m_nodeCount <= m_nodeCapacity);

    if (m_root == pv_nullNode) {
        PV_TREE_CHECK(m_nodeCount == 0);
    } else {
        PV_TREE_CHECK(0 <= m_root && m_root < m_nodeCapacity);
        PV_TREE_CHECK(m_nodes[m_root].parent == pv_nullNode);

        // Depth-first walk; each node's height and box are checked against its
        // children, which makes every stored height the computed one.
        int32 reached = 0;
        pvGrowableStack<int32, 256> stack;
        stack.Push(m_root);
        while (stack.GetCount() > 0) {
            int32 index = stack.Pop();
            const pvTreeNode* node = m_nodes + index;
            ++reached;
            // No more nodes may be visited than are allocated, which also bounds the walk if links
            // are damaged.
            PV_TREE_CHECK(reached <= m_nodeCount);
            PV_TREE_CHECK(node->height >= 0);

            if (node->IsLeaf()) {
                PV_TREE_CHECK(node->child2 == pv_nullNode);
                PV_TREE_CHECK(node->height == 0);
                continue;
            }

            int32 child1 = node->child1;
            int32 child2 = node->child2;
            PV_TREE_CHECK(0 <= child1 && child1 < m_nodeCapacity);
            PV_TREE_CHECK(0 <= child2 && child2 < m_nodeCapacity);
            PV_TREE_CHECK(child1 != child2);
            PV_TREE_CHECK(m_nodes[child1].parent == index);
            PV_TREE_CHECK(m_nodes[child2].parent == index);
            // Only leaves carry user data; AllocateNode and InsertLeaf clear it on internal nodes.
            PV_TREE_CHECK(node->userData == nullptr);

            int32 height1 = m_nodes[child1].height;
            int32 height2 = m_nodes[child2].height;
            PV_TREE_CHECK(node->height == 1 + pvMax(height1, height2));

            // Boxes are refitted as exact unions of the children's boxes.
            if (checkBoxes) {
                const pvAABB& aabb1 = m_nodes[child1].aabb;
                const pvAABB& aabb2 = m_nodes[child2].aabb;
                PV_TREE_CHECK(node->aabb.lowerBound == pvMin(aabb1.lowerBound, aabb2.lowerBound));
                PV_TREE_CHECK(node->aabb.upperBound == pvMax(aabb1.upperBound, aabb2.upperBound));
            }

            stack.Push(child1);
            stack.Push(child2);
        }

        // Every allocated node hangs in the tree.
        PV_TREE_CHECK(reached == m_nodeCount);
    }

    // The free list holds exactly the remaining slots.
    int32 freeCount = 0;
    int32 freeIndex = m_freeList;
    while (freeIndex != pv_nullNode) {
        PV_TREE_CHECK(0 <= freeIndex && freeIndex < m_nodeCapacity);
        // A free slot has height -1 while reached nodes have height 0 or more, so a slot found in
        // both the tree and the free list fails here.
        PV_TREE_CHECK(m_nodes[freeIndex].height == -1);
        ++freeCount;
        // Checking the count at each step also ends the loop if the free list runs in a circle.
        PV_TREE_CHECK(freeCount <= m_nodeCapacity - m_nodeCount);
        freeIndex = m_nodes[freeIndex].next;
    }
    PV_TREE_CHECK(freeCount + m_nodeCount == m_nodeCapacity);

    return true;
}

#undef PV_TREE_CHECK

// Does nothing when asserts are compiled out. The walk's result is dropped because a broken rule
// has already been reported through pvAssertFailed.
void pvDynamicTree::Validate() const {
#if PV_ASSERTS_ON
    WalkInvariants(true, true);
#endif
}

bool pvDynamicTree::CheckInvariants() const {
    return WalkInvariants(false, true);
}

bool pvDynamicTree::CheckStructure() const {
    return WalkInvariants(false, false);
}

// [SECTION] Bottom-up rebuild

void pvDynamicTree::RebuildBottomUp() {
    // Nothing to rebuild in an empty tree, and no temporary array to take a root from.
    if (m_root == pv_nullNode) {
        return;
    }

    // Sized by the full node count, read before the frees below lower it. That is more than enough
    // for the leaves: a tree of 7 nodes has 4.
    int32* nodes = static_cast<int32*>(pvAlloc(m_nodeCount * static_cast<int32>(sizeof(int32))));
    int32 count = 0;

    // Keep the leaves, free the internal nodes.
    for (int32 i = 0; i < m_nodeCapacity; ++i) {
        if (m_nodes[i].height < 0) {
            continue;
        }

        if (m_nodes[i].IsLeaf()) {
            // Leaves stay in their slots, so proxy ids remain valid. Clearing the parent makes
            // each one the root of its own small tree, which is already the final state if there
            // is just one leaf.
            m_nodes[i].parent = pv_nullNode;
            nodes[count] = i;
            ++count;
        } else {
            // Joining n leaves takes n - 1 parents, exactly the number of internal nodes freed
            // here, so the allocations below do not need to grow the pool.
            FreeNode(i);
        }
    }

    while (count > 1) {
        // Join the first pair whose union has the smallest perimeter. The pair starts
        // as (0, 1) so that a choice is made even if no perimeter is finite.
        float32 minCost = pv_maxFloat;
        int32 iMin = 0;
        int32 jMin = 1;
        // Every remaining pair is compared again for each join, so the total work grows with the
        // cube of the leaf count.
        for (int32 i = 0; i < count; ++i) {
            pvAABB aabbi = m_nodes[nodes[i]].aabb;

            for (int32 j = i + 1; j < count; ++j) {
                pvAABB aabbj = m_nodes[nodes[j]].aabb;
                pvAABB b;
                b.Combine(aabbi, aabbj);
                float32 cost = b.GetPerimeter();
                if (cost < minCost) {
                    iMin = i;
                    jMin = j;
                    minCost = cost;
                }
            }
        }

        int32 index1 = nodes[iMin];
        int32 index2 = nodes[jMin];

        int32 parentIndex = AllocateNode();
        // Pointers are taken only after AllocateNode, which is allowed to replace the node array.
        pvTreeNode* parent = m_nodes + parentIndex;
        pvTreeNode* child1 = m_nodes + index1;
        pvTreeNode* child2 = m_nodes + index2;
        parent->child1 = index1;
        parent->child2 = index2;
        parent->height = 1 + pvMax(child1->height, child2->height);
        parent->aabb.Combine(child1->aabb, child2->aabb);
        parent->parent = pv_nullNode;

        child1->parent = parentIndex;
        child2->parent = parentIndex;

        // The last entry fills the gap at jMin and the new parent replaces iMin. As iMin < jMin <=
        // count - 1, the parent's slot remains inside the shortened list. With count 4 and pair
        // (0, 2), entry 3 moves to slot 2, the parent goes to slot 0, and three entries remain.
        nodes[jMin] = nodes[count - 1];
        nodes[iMin] = parentIndex;
        --count;
    }

    // One entry is left, either the sole leaf or the parent joined last, and its parent link is
    // already null as the root requires.
    m_root = nodes[0];
    pvFree(nodes);

    Validate();
}
