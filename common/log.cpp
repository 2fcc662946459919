// written by the main-program engineer
