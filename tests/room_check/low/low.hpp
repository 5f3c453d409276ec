// The room check's fixture: a room at the bottom, which includes nothing.
#pragma once
