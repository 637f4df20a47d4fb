// A dynamic bounding-volume hierarchy over proxies: each proxy is a leaf holding a
// fat (enlarged) box and a user pointer. Proxies are reinserted only when their real
// box leaves the fat one, insertion picks a sibling by a perimeter cost, and every
// change rebalances the path to the root with rotations. Nodes live in one pool and
// are addressed by index, so proxy ids survive pool growth and rebalancing.
#ifndef PV_DYNAMIC_TREE_H
#define PV_DYNAMIC_TREE_H

#include "collision/pvAABB.h"
#include "common/pvGrowableStack.h"

/// The null node index: empty root, no parent, leaf children, end of the free list.
#define pv_nullNode (-1)

/// A node of the tree: a leaf (a proxy) or an internal node with two children.
struct pvTreeNode {
    /// A node is a leaf exactly when it has no first child.
    bool IsLeaf() const { return child1 == pv_nullNode; }

    /// Fat box of a leaf; for an internal node the union of its children's boxes.
    pvAABB aabb;

    /// The proxy's user pointer (leaves only; null otherwise).
    void* userData;

    /// The parent while the node is in the tree, the next free node while it is free.
    union {
        int32 parent;
        int32 next;
    };

    /// First child; pv_nullNode for a leaf.
    int32 child1;
    /// Second child; pv_nullNode for a leaf.
    int32 child2;

    /// 0 for a leaf, 1 + the larger child height for an internal node, -1 when free.
    int32 height;
};

/// A binary tree of fat boxes with AABB queries and ray casts through callbacks.
class pvDynamicTree {
public:
    /// An empty tree with a pool of 16 free nodes.
    pvDynamicTree();

    /// Frees the pool; user data is not touched.
    ~pvDynamicTree();

    pvDynamicTree(const pvDynamicTree&) = delete;
    pvDynamicTree& operator=(const pvDynamicTree&) = delete;

    /// Inserts a proxy whose fat box is aabb widened by pv_aabbExtension on every side;
    /// returns its id, valid until the proxy is destroyed.
    int32 CreateProxy(const pvAABB& aabb, void* userData);

    /// Removes a proxy and returns its node to the pool.
    void DestroyProxy(int32 proxyId);

    /// Reinserts the proxy if aabb is not inside its fat box (boundaries count as inside):
    /// the new fat box is aabb widened by pv_aabbExtension and stretched by
    /// pv_aabbMultiplier x displacement in the direction of motion. Returns true if the
    /// proxy was reinserted, false if nothing changed.
    bool MoveProxy(int32 proxyId, const pvAABB& aabb, const pvVec2& displacement);

    /// The proxy's user pointer.
    void* GetUserData(int32 proxyId) const {
        pvAssert(0 <= proxyId && proxyId < m_nodeCapacity);
        return m_nodes[proxyId].userData;
    }

    /// Whether proxyId names a live leaf (a proxy) of this tree.
    bool IsLeaf(int32 proxyId) const {
        return 0 <= proxyId && proxyId < m_nodeCapacity && m_nodes[proxyId].height == 0;
    }

    /// The proxy's fat box.
    const pvAABB& GetFatAABB(int32 proxyId) const {
        pvAssert(0 <= proxyId && proxyId < m_nodeCapacity);
        return m_nodes[proxyId].aabb;
    }

    /// Calls callback->QueryCallback(proxyId) -> bool for every proxy whose fat box
    /// overlaps aabb (touching counts); a false return stops the query at once.
    template <typename T>
    void Query(T* callback, const pvAABB& aabb) const;

    /// Calls callback->RayCastCallback(subInput, proxyId) -> float32 for every proxy whose
    /// fat box the segment may cross. subInput carries p1, p2 and the current maxFraction.
    /// The callback returns 0 to stop, a positive fraction to clip the ray to it, or a
    /// negative value to ignore the proxy.
    template <typename T>
    void RayCast(T* callback, const pvRayCastInput& input) const;

    /// Asserts every structural invariant (parent links, leaf/internal consistency,
    /// heights, enclosing boxes, node counts and the free list) in builds with assertions;
    /// does nothing otherwise. Never changes the tree.
    void Validate() const;

    /// The same checks as Validate, in every build, without asserting: true when the
    /// tree is consistent. Never changes the tree.
    bool CheckInvariants() const;

    /// The checks of CheckInvariants but those of the boxes: true when every link, height
    /// and count holds, so that every walk of the tree stays inside the pool and ends.
    bool CheckStructure() const;

    /// Height of the root; 0 for an empty tree.
    int32 GetHeight() const;

    /// Largest height difference between the two children of any internal node; 0 if none.
    int32 GetMaxBalance() const;

    /// Sum of the perimeters of all nodes divided by the root's perimeter; 0 for an empty tree.
    float32 GetAreaRatio() const;

    /// Height of the root computed by walking the tree; 0 for an empty tree.
    int32 ComputeHeight() const;

    /// Height of the subtree under nodeId computed by walking it (0 for a leaf).
    int32 ComputeHeight(int32 nodeId) const;

    /// Rebuilds the tree from its leaves by repeatedly joining the pair of subtrees whose
    /// union has the smallest perimeter. Quadratic per join: an offline tool. An empty
    /// tree stays empty and a one-leaf tree is unchanged. Proxy ids stay valid.
    void RebuildBottomUp();

private:
    // The broad-phase walks the nodes directly for its pair search.
    friend class pvBroadPhase;
    // A world snapshot saves and restores the node pool as it is.
    friend struct pvSnapshotState;

    int32 AllocateNode();
    void FreeNode(int32 nodeId);

    void InsertLeaf(int32 leaf);
    void RemoveLeaf(int32 leaf);

    int32 Balance(int32 iA);

    bool WalkInvariants(bool assertEach, bool checkBoxes) const;

    int32 m_root;

    pvTreeNode* m_nodes;
    int32 m_nodeCount;
    int32 m_nodeCapacity;

    int32 m_freeList;

    /// Leaf insertions since construction (statistics only).
    int32 m_insertionCount;
};

template <typename T>
inline void pvDynamicTree::Query(T* callback, const pvAABB& aabb) const {
    pvGrowableStack<int32, 256> stack;
    stack.Push(m_root);

    while (stack.GetCount() > 0) {
        int32 nodeId = stack.Pop();
        if (nodeId == pv_nullNode) {
            continue;
        }

        const pvTreeNode* node = m_nodes + nodeId;
        if (pvTestOverlap(node->aabb, aabb)) {
            if (node->IsLeaf()) {
                bool proceed = callback->QueryCallback(nodeId);
                if (proceed == false) {
                    return;
                }
            } else {
                // child2's subtree is visited first.
                stack.Push(node->child1);
                stack.Push(node->child2);
            }
        }
    }
}

template <typename T>
inline void pvDynamicTree::RayCast(T* callback, const pvRayCastInput& input) const {
    pvVec2 p1 = input.p1;
    pvVec2 p2 = input.p2;
    pvVec2 r = p2 - p1;
    r.Normalize();

    // v is perpendicular to the segment; |dot(v, p1 - c)| is the distance of a box
    // centre c from the ray's line.
    pvVec2 v = pvCross(1.0f, r);
    pvVec2 abs_v = pvAbs(v);

    float32 maxFraction = input.maxFraction;

    pvAABB segmentAABB;
    {
        pvVec2 t = p1 + maxFraction * (p2 - p1);
        segmentAABB.lowerBound = pvMin(p1, t);
        segmentAABB.upperBound = pvMax(p1, t);
    }

    pvGrowableStack<int32, 256> stack;
    stack.Push(m_root);

    while (stack.GetCount() > 0) {
        int32 nodeId = stack.Pop();
        if (nodeId == pv_nullNode) {
            continue;
        }

        const pvTreeNode* node = m_nodes + nodeId;
        if (pvTestOverlap(node->aabb, segmentAABB) == false) {
            continue;
        }

        // Skip boxes that the infinite line misses.
        pvVec2 c = node->aabb.GetCenter();
        pvVec2 h = node->aabb.GetExtents();
        float32 separation = pvAbs(pvDot(v, p1 - c)) - pvDot(abs_v, h);
        if (separation > 0.0f) {
            continue;
        }

        if (node->IsLeaf()) {
            pvRayCastInput subInput;
            subInput.p1 = input.p1;
            subInput.p2 = input.p2;
            subInput.maxFraction = maxFraction;

            float32 value = callback->RayCastCallback(subInput, nodeId);

            if (value == 0.0f) {
                // The client has terminated the ray cast.
                return;
            }

            if (value > 0.0f) {
                // Clip the segment to the reported fraction.
                maxFraction = value;
                pvVec2 t = p1 + maxFraction * (p2 - p1);
                segmentAABB.lowerBound = pvMin(p1, t);
                segmentAABB.upperBound = pvMax(p1, t);
            }
        } else {
            stack.Push(node->child1);
            stack.Push(node->child2);
        }
    }
}

#endif
