A Traub-Miles cell, 32 spikes in 1 s, by CVODE
1000 Run duration (ms)
   0 Holding current (nA)
  10 Stimulus start (ms)
 990 Stimulus end (ms)
 0.2 Stimulus current (nA)
  15 gNa (uS)
   0 gNap (uS)
 1.5 gK (uS)
   0 gK2 (uS)
   0 gT (uS)
   0 gTs (uS)
   0 gL (uS)
   0 gC (uS)
   0 gA (uS)
   0 gH (uS)
   0 gM (uS)
   0 gAHP (uS)
0.01 gK leak (uS)
0.0038 gNa leak (uS)
-64.8 Initial Vm (mV)
23.5 Temperature (C)
   0 IH shift (mV)
0.02 Ca removal 1/ms (<0: lin. IT)
   0 Plotter 0-4 (3: cc.plt)
   2 Store when dV exceeds (mV)
   1 Max step, store every (ms)
   5 Allowed change (%)
  14 Vm colour
  10 Current colour 1
  11 Current colour 2
   1 Gate 1 (mNa)
   2 Gate 2 (hNa)
   3 Gate 3 (mK)
  10 Gate 1 colour
  12 Gate 2 colour
  11 Gate 3 colour
  13 Calcium colour
   1 Background colour
   5 1 Euler 2 2step 3 RK 5 CVODE
scaling
   50  -100    40    40 mV Vm memb
  0.4  -0.4     1     1 nA Istim stim
    2    -2     0     0 nA Icap cap
    1     0     0     0 uM Ca conc
    2    -2     0     0 nA IC CaK
    1    -1     0     0 nA IH cat
    2    -2     0     0 nA IT Ca
    2    -2     0     0 nA IA trans
    1    -1     0     0 nA IL Ca
   40   -40     1     1 nA INa fast
    2    -2     0     0 nA IK2 slow
   40   -40     1     1 nA IK dr
    1    -1     0     0 nA IM musc
    2    -2     0     0 nA IAHP CaK
    1    -1     0     0 nA INap pers
    1    -1     0     0 nA ITs Ca
    1     0   1.5   1.5 1 gate value
    1     0     1     1 1 gate value
    1     0     1     1 1 gate value
