// The room check's fixture: a room that only the high room's tests may use.
#pragma once
