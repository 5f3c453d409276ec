// The room check's fixture: a header of no cycle of files, in a room on a cycle of rooms.
#pragma once
