// The room check's fixture: a header of a room that another room includes.
#pragma once
