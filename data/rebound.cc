Rebound burst: a -0.3 nA step de-inactivates IT (TC cell)
 500 Run duration (ms)
   0 Holding current (nA)
 100 Stimulus start (ms)
 300 Stimulus end (ms)
-0.3 Stimulus current (nA)
  26 gNa (uS)
   0 gNap (uS)
 2.9 gK (uS)
   0 gK2 (uS)
   8 gT (uS)
   0 gTs (uS)
   0 gL (uS)
   0 gC (uS)
   0 gA (uS)
   0 gH (uS)
   0 gM (uS)
   0 gAHP (uS)
0.011 gK leak (uS)
0.004 gNa leak (uS)
 -66 Initial Vm (mV)
  36 Temperature (C)
   0 IH shift (mV)
 0.2 Ca removal 1/ms (<0: lin. IT)
   0 Plotter 0-4 (3: cc.plt)
   1 Store when dV exceeds (mV)
 0.2 Max step, store every (ms)
   5 Allowed change (%)
  14 Vm colour
  10 Current colour 1
  11 Current colour 2
  12 Gate 1 (mT)
  13 Gate 2 (hT)
   1 Gate 3 (mNa)
  10 Gate 1 colour
  12 Gate 2 colour
  11 Gate 3 colour
  13 Calcium colour
   1 Background colour
   3 Method 1 Euler 2 2step 3 RK
scaling
   50  -100    40    40 mV Vm memb
  0.5  -0.5     1     1 nA Istim stim
    2    -2     0     0 nA Icap cap
    1     0     0     0 uM Ca conc
    2    -2     0     0 nA IC CaK
    1    -1     0     0 nA IH cat
  0.5    -3     1     1 nA IT Ca
    2    -2     0     0 nA IA trans
    1    -1     0     0 nA IL Ca
   40  -400     1     1 nA INa fast
    2    -2     0     0 nA IK2 slow
  200   -20     1     1 nA IK dr
    1    -1     0     0 nA IM musc
    2    -2     0     0 nA IAHP CaK
    1    -1     0     0 nA INap pers
    1    -1     0     0 nA ITs Ca
    1     0   1.5   1.5 1 gate value
    1     0     1     1 1 gate value
    1     0     1     1 1 gate value
