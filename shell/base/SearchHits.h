#pragma once
// The advanced search's result folders: their rows are copies of index entries that name their source
// folder; showing or opening a hit reads the source folder's record.
class THeadersData;
class TTreeNode;

// True for a result folder of the advanced search (or its root).
bool IsSearchResultFolder(const TTreeNode *node);
// The folder a listed hit comes from while it lies in the tree; the folder itself for any other row.
TTreeNode *SearchHitSource(TTreeNode *listed, const THeadersData *item);
