// The room check's fixture: a header whose source closes a cycle of files.
#pragma once
