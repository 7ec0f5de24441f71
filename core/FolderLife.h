#pragma once
// A folder's data is freed on the main thread (a folder removed, a tree closed) while records of it may
// outlive it: an editor's origin, a sent copy filed by a worker. Such a record keeps the data's Life
// weakly and checks it under this lock, which the tree also takes while it frees folder data: the data
// cannot go between a worker's check and the end of its use. On the main thread, which alone frees folder
// data, the lock is not taken (a wait there keeps the window's messages flowing, and one of them may
// free a folder).
#include <mutex>

std::unique_lock<std::mutex> LockFolderDataLife();
